/*
 * Builds the comparison table as text, one row per run, and centres it as a single block whose
 * blank lines carry no padding.
 */
#include "cli/comparison_board.h"

#include "console/centre.h"

namespace qvaro {

std::string centredBlock(std::string table, int consoleWidth) {
    // Centring ends the last line with a line feed of its own, so keeping this one would leave an
    // extra empty line: "a\n" would come out as two lines.
    if (!table.empty() && table.back() == '\n') table.pop_back();
    // A blank line stays empty rather than a margin of blanks.
    std::string centred = centreForWidth(table, consoleWidth);
    std::string out;
    out.reserve(centred.size());
    for (std::size_t start = 0; start < centred.size();) {
        const std::size_t end = centred.find('\n', start);
        const std::string_view line(centred.data() + start, end - start);
        if (line.find_first_not_of(' ') != std::string_view::npos) out.append(line);
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

std::string comparisonText(const std::vector<ComparedRun>& runs, int consoleWidth) {
    std::vector<ComparedRow> rows;
    rows.reserve(runs.size());
    std::size_t messages = 0;
    for (const ComparedRun& run : runs) {
        rows.push_back(compareRow(run));
        messages = run.record.info.messages.size();
    }
    return centredBlock(comparisonTable(rows, messages), consoleWidth);
}

}  // namespace qvaro
