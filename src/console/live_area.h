#pragma once
// A block of console rows redrawn in place: each drawing erases the rows of the
// previous one and writes the new text where it stood.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace qvaro {

class LiveArea {
public:
    explicit LiveArea(Terminal& terminal) : terminal_(terminal) {}
    LiveArea(const LiveArea&) = delete;
    LiveArea& operator=(const LiveArea&) = delete;

    // The first drawing, of the empty text: the cursor goes to the next row.
    void start();

    // Erases the previous drawing and draws the text in its place. The text is
    // split at every line feed; each piece takes one row, or several when it is
    // wider than the window. A drawing taller than the rows the cursor can reach
    // shows only its bottom rows, as a window that follows the cursor would.
    void redraw(std::string_view text);
    // The same for a text already split at every line feed into `rows`.
    void redraw(std::span<const std::string_view> rows);

    // When the last drawing had to leave out its top rows, erases it and writes
    // its whole text once more, letting the terminal scroll it, so the screen and
    // its history hold it completely. Does nothing otherwise. The caller hands the
    // last drawing's text in again, so a cut drawing need not keep a copy of it.
    void finish(std::string_view lastText);
    void finish(std::span<const std::string_view> lastRows);

    // Pieces of the last drawing: its line feeds plus one; 0 before start().
    int drawnRows() const { return drawnRows_; }

    // Screen rows that the last drawing wrote, counting wrapped pieces.
    int physicalRows() const { return physicalRows_; }

    // Whether the last drawing left out top rows.
    bool truncated() const { return truncated_; }

private:
    void splitIntoPieces(std::string_view text);
    void draw(std::span<const std::string_view> pieces);
    int rowsOf(std::string_view piece, int columns) const;

    Terminal& terminal_;
    int drawnRows_ = 0;
    int physicalRows_ = 0;
    bool truncated_ = false;
    std::vector<std::string_view> pieces_;  // reused between drawings
};

}  // namespace qvaro
