#include "console/centre.h"

#include <algorithm>

#include "console/width.h"

namespace qvaro {

int ConsoleWidth(Terminal& out) {
    // A file or a pipe has no width to ask for.
    if (!out.isConsole()) return FallbackConsoleWidth;
    const int width = out.windowColumns();
    return width < 1 ? FallbackConsoleWidth : width;
}

std::string centreForWidth(std::string_view text, int consoleWidth) {
    std::int64_t blockWidth = 0;
    std::size_t lineCount = 1;
    for (std::size_t start = 0;;) {
        const std::size_t lf = text.find('\n', start);
        blockWidth = std::max(blockWidth, visibleWidth(text.substr(start, lf - start)));
        if (lf == std::string_view::npos) break;
        ++lineCount;
        start = lf + 1;
    }

    // Truncating division, as the margin is defined; a block wider than the
    // console gets no margin and is left to wrap.
    const std::int64_t margin = (static_cast<std::int64_t>(consoleWidth) - blockWidth) / 2;
    const std::string pad(margin >= 1 ? static_cast<std::size_t>(margin) : 0, ' ');

    std::string out;
    out.reserve(text.size() + lineCount * (pad.size() + 1));
    for (std::size_t start = 0;;) {
        const std::size_t lf = text.find('\n', start);
        out.append(pad);
        out.append(text.substr(start, lf - start));
        out.push_back('\n');
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return out;
}

std::string CentredText::centre(std::string_view text) const {
    return centreForWidth(text, ConsoleWidth(out_));
}

void CentredText::print(std::string_view text) const { writeConsole(centre(text), out_); }

void CentredText::printFormat(std::string_view format,
                              std::initializer_list<FormatArg> values) const {
    print(formatText(format, values));
}

}  // namespace qvaro
