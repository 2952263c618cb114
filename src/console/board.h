#pragma once
// The section board: five texts, one per reporter, each starting with its
// header; every reported line is appended to its section and the whole board is
// drawn again in the live area.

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

// Section indexes: 0 the driver, 1 the sequencer, 2 + i user i + 1. A run has
// up to nine users; sections of users that do not take part stay empty and so
// add nothing to the board.
inline constexpr int SectionCount = 11;

struct SectionBoard {
    std::array<std::string, SectionCount> outputs;
    // The one lock of the run: guards outputs and every drawing of the live area.
    std::mutex m;
    // The rows of the latest drawing: the board text split at every line feed.
    // Reused between drawings; guarded by m.
    std::vector<std::string_view> drawingRows;
    // The board text, when a section does not end with a line feed and rows must
    // be cut from the joined text; guarded by m.
    std::string drawing;

    // The five sections joined in index order.
    std::string getAllSectionOutputString() const;
    // The same into a reused text (cleared first).
    void buildAllSectionOutputString(std::string& out) const;
    // The rows of the board text into `drawingRows` without joining or scanning it:
    // the line feeds of each section are indexed once, as the section grows, and
    // the rows point into the sections themselves.
    void buildDrawing();

private:
    void indexLineBreaks();

    // Offsets of the line feeds of each section, and how far each is indexed.
    std::array<std::vector<std::size_t>, SectionCount> lineBreaks_;
    std::array<std::size_t, SectionCount> indexedBytes_{};
};

// Appends msg to section num and redraws the whole board in the area, all under m.
void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area);

// The same, calling alsoUnderLock after the append and before the drawing, so
// that what it keeps never disagrees with the board.
template <typename AlsoUnderLock>
void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area,
                  AlsoUnderLock&& alsoUnderLock) {
    std::lock_guard lock(board.m);
    board.outputs[static_cast<std::size_t>(num)].append(msg);
    alsoUnderLock();
    board.buildDrawing();
    area.redraw(std::span<const std::string_view>(board.drawingRows));
}

}  // namespace qvaro
