#pragma once
// The section board: one text per reporter, each starting with its header;
// every reported line is appended to its section and the board is drawn again
// in the live area.

#include <array>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/live_area.h"
#include "console/style.h"

namespace qvaro {

// Bold yellow titles.
extern const TextStyle SectionHeaderStyle;

// Line feed, the marker "#" level times, a blank, the styled title with its line
// feed, and one more line feed: three rows.
std::string renderSectionHeader(std::string_view title, int level);

// Section indexes: 0 the driver, 1 the sequencer, 2 + i user i + 1, 11 the
// standby. A run has up to nine users; sections of users that do not take part
// stay empty and so add nothing to the board, and so does the standby's in a
// run without one.
inline constexpr int SectionCount = 12;
// The sections in the order the board shows them: the standby's follows the
// sequencer's.
inline constexpr std::array<std::size_t, SectionCount> SectionOrder{0, 1, 11, 2, 3, 4,
                                                                    5, 6, 7,  8, 9, 10};

// The rows of the board text, cut from the sections where they lie: the line
// feeds of each section are indexed once, as the section grows, so the bottom
// rows are found by walking back from the last section, without joining or
// scanning the text. Rows point into the sections.
class BoardRows final : public DrawingRows {
public:
    explicit BoardRows(const std::array<std::string, SectionCount>& sections)
        : sections_(sections) {}

    std::size_t count() override;
    std::span<const std::string_view> last(std::size_t wanted) override;

private:
    void indexLineBreaks();
    // Whether every row lies within one section: each non-empty one ends with a line feed.
    bool sectionsEndRows() const;
    // The last rows as views of the sections, filled from the bottom up.
    std::span<const std::string_view> lastWithinSections(std::size_t wanted);
    // The last rows cut from the joined text, when a row runs on into the next section.
    std::span<const std::string_view> lastOfJoinedText(std::size_t wanted);

    const std::array<std::string, SectionCount>& sections_;
    // Offsets of the line feeds of each section, and how far each is indexed.
    std::array<std::vector<std::size_t>, SectionCount> lineBreaks_;
    std::array<std::size_t, SectionCount> indexedBytes_{};
    // Reused between drawings: only grown, and then overwritten, never cleared.
    std::vector<std::string_view> rows_;
    std::string joined_;
};

struct SectionBoard {
    std::array<std::string, SectionCount> outputs;
    // The one lock of the run: guards outputs and every drawing of the live area.
    std::mutex m;
    // The rows that the live area draws, taken from outputs; guarded by m.
    BoardRows drawingRows{outputs};

    // The sections joined in index order.
    std::string getAllSectionOutputString() const;
    // The same into a reused text (cleared first).
    void buildAllSectionOutputString(std::string& out) const;
};

// Appends msg to section num and redraws the board in the area (the rows that
// the area can show), all under m.
void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area);

// The same, calling alsoUnderLock after the append and before the drawing, so
// that what it keeps never disagrees with the board.
template <typename AlsoUnderLock>
void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area,
                  AlsoUnderLock&& alsoUnderLock) {
    std::lock_guard lock(board.m);
    board.outputs[static_cast<std::size_t>(num)].append(msg);
    alsoUnderLock();
    area.redraw(board.drawingRows);
}

}  // namespace qvaro
