/*
 * Holds the board's text by section and cuts its bottom rows for drawing. printMessage appends to
 * a section and starts a redraw under the board's lock; BoardRows then indexes the line feeds
 * added since its last call and walks back from the last section shown. The rows are views into
 * the sections or into joined_, so they hold only until that text changes.
 */
#include "console/board.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace qvaro {

const TextStyle SectionHeaderStyle{{SgrBold, SgrYellowText}};

// The title's line feed is styled with it: level 2 gives a line feed, "## ", the styled title line
// and a closing line feed. A negative level counts as 0, as the cast would otherwise ask for a
// huge number of marks.
std::string renderSectionHeader(std::string_view title, int level) {
    std::string titleLine(title);
    titleLine.push_back('\n');
    std::string header("\n");
    header.append(static_cast<std::size_t>(level > 0 ? level : 0), '#');
    header.push_back(' ');
    header.append(SectionHeaderStyle.render(titleLine));
    header.push_back('\n');
    return header;
}

// Follows SectionOrder, so section 11 comes right after section 1. The sizes are summed first so
// that the appends need no further allocation.
void SectionBoard::buildAllSectionOutputString(std::string& out) const {
    std::size_t total = 0;
    for (const auto& section : outputs) total += section.size();
    out.clear();
    out.reserve(total);
    for (const std::size_t k : SectionOrder) out.append(outputs[k]);
}

std::string SectionBoard::getAllSectionOutputString() const {
    std::string out;
    buildAllSectionOutputString(out);
    return out;
}

// Only a shorter section is taken as replaced, so bytes already indexed must not change in place.
// After "a\nb\n" the breaks are 1 and 3; when "c\n" is appended, the search resumes at 4 and adds
// 5.
void BoardRows::indexLineBreaks() {
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        const std::string& section = sections_[k];
        auto& breaks = lineBreaks_[k];
        std::size_t& indexed = indexedBytes_[k];
        if (section.size() < indexed) {  // replaced rather than grown: index afresh
            breaks.clear();
            indexed = 0;
        }
        for (std::size_t lf = section.find('\n', indexed); lf != std::string::npos;
             lf = section.find('\n', lf + 1)) {
            breaks.push_back(lf);
        }
        indexed = section.size();
    }
}

std::size_t BoardRows::count() {
    indexLineBreaks();
    std::size_t rows = 1;  // the text after the last line feed
    for (const auto& breaks : lineBreaks_) rows += breaks.size();
    return rows;
}

bool BoardRows::sectionsEndRows() const {
    for (const auto& section : sections_) {
        if (!section.empty() && section.back() != '\n') return false;
    }
    return true;
}

std::span<const std::string_view> BoardRows::last(std::size_t wanted) {
    // count() also brings the index up to date, which both helpers read, and the limit ensures
    // there are enough rows to fill.
    wanted = std::min(wanted, count());
    if (rows_.size() < wanted) rows_.resize(wanted);
    return sectionsEndRows() ? lastWithinSections(wanted) : lastOfJoinedText(wanted);
}

// For "A\nB\n" followed by "C\n" and 3 wanted rows, this fills the empty last row, then C, then B,
// so the span reads B, C, empty.
std::span<const std::string_view> BoardRows::lastWithinSections(std::size_t wanted) {
    std::string_view* const top = rows_.data();
    std::string_view* row = top + wanted;
    // The text after the last line feed is the one empty last row.
    if (row != top) *--row = std::string_view();
    for (std::size_t k = SectionOrder.size(); k > 0 && row != top; --k) {
        const char* section = sections_[SectionOrder[k - 1]].data();
        const auto& breaks = lineBreaks_[SectionOrder[k - 1]];
        for (std::size_t j = breaks.size(); j > 0 && row != top; --j) {
            const std::size_t rowStart = j > 1 ? breaks[j - 2] + 1 : 0;
            *--row = std::string_view(section + rowStart, breaks[j - 1] - rowStart);
        }
    }
    return {top, wanted};
}

// A row may span sections here: "ab" followed by "c\nd" joins to "abc\nd" and gives the rows "abc"
// and "d".
std::span<const std::string_view> BoardRows::lastOfJoinedText(std::size_t wanted) {
    joined_.clear();
    for (const std::size_t k : SectionOrder) joined_.append(sections_[k]);
    const std::string_view text(joined_);
    std::string_view* const top = rows_.data();
    std::string_view* row = top + wanted;
    // Each line feed, from the last one back, ends the row above the one it starts.
    std::size_t rowEnd = text.size();
    std::size_t base = text.size();
    for (std::size_t k = SectionOrder.size(); k > 0 && row != top; --k) {
        // Now the section's offset in the joined text: above, 5 - 3 = 2, so its break at 1 lies at
        // 3.
        base -= sections_[SectionOrder[k - 1]].size();
        const auto& breaks = lineBreaks_[SectionOrder[k - 1]];
        for (std::size_t j = breaks.size(); j > 0 && row != top; --j) {
            const std::size_t lf = base + breaks[j - 1];
            *--row = text.substr(lf + 1, rowEnd - lf - 1);
            rowEnd = lf;
        }
    }
    if (row != top) *--row = text.substr(0, rowEnd);  // the first row
    return {top, wanted};
}

void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area) {
    printMessage(board, msg, num, area, [] {});
}

}  // namespace qvaro
