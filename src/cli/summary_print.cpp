/*
 * Joins a run's summary lines, each styled by its kind, and centres them as one block.
 */
#include "cli/summary_print.h"

#include "console/centre.h"
#include "console/label.h"

namespace qvaro {

std::string renderSummary(const RunRecord& record, int consoleWidth) {
    std::string text;
    for (const SummaryLine& line : summaryLines(record)) {
        // Put only between lines: centreForWidth ends each line itself, so a trailing line feed
        // would add a row.
        if (!text.empty()) text += "\n";
        text += labelFor(line.kind).render(line.text);
    }
    return centreForWidth(text, consoleWidth);
}

}  // namespace qvaro
