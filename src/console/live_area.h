#pragma once
// A block of console rows redrawn in place: each drawing erases the rows of the
// previous one and writes the new text where it stood.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace qvaro {

// The rows of a text to draw, handed over by the one who keeps the text: how
// many there are, and the bottom ones on request, so that a drawing that shows
// only the rows fitting the screen never has to split the whole text.
class DrawingRows {
public:
    virtual ~DrawingRows() = default;
    // All rows: the line feeds of the text plus one.
    virtual std::size_t count() = 0;
    // The last `wanted` rows, or all of them when there are fewer, top row
    // first; valid until the next call or the next change of the text.
    virtual std::span<const std::string_view> last(std::size_t wanted) = 0;
};

// How a live area shows its text.
enum class AreaDrawing {
    // Every change is drawn: in place on a console, elsewhere the rows of each
    // drawing run together.
    EveryChange,
    // Nothing is drawn while the text changes; finish writes the last text
    // once, a row a line. For a file or a pipe that gets the changes as lines of
    // their own.
    FinalOnly,
};

class LiveArea {
public:
    explicit LiveArea(Terminal& terminal, AreaDrawing drawing = AreaDrawing::EveryChange)
        : terminal_(terminal), drawing_(drawing) {}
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
    // The same for rows handed over by their keeper: on a console only the
    // bottom rows that can be shown are asked for, otherwise all of them.
    void redraw(DrawingRows& rows);

    // When the last drawing had to leave out its top rows, erases it and writes
    // its whole text once more, letting the terminal scroll it, so the screen and
    // its history hold it completely. Does nothing otherwise. The caller hands the
    // last drawing's text in again, so a cut drawing need not keep a copy of it.
    // An area that draws only its final text writes it here, in one write, each
    // row followed by a line feed (the empty row after a final line feed is no
    // row of its own).
    void finish(std::string_view lastText);
    void finish(std::span<const std::string_view> lastRows);
    void finish(DrawingRows& lastRows);

    // Pieces of the last drawing: its line feeds plus one; 0 before start().
    int drawnRows() const { return drawnRows_; }

    // Screen rows that the last drawing wrote, counting wrapped pieces.
    int physicalRows() const { return physicalRows_; }

    // Whether the last drawing left out top rows.
    bool truncated() const { return truncated_; }

    // Whether an area that draws only its final text has written it.
    bool finalWritten() const { return finalWritten_; }

private:
    void splitIntoPieces(std::string_view text);
    // Draws `tail`, the bottom pieces of a text that has `piecesAbove` more
    // pieces above them, on a console of `reachable` rows (0: no console).
    void draw(int reachable, std::size_t piecesAbove, std::span<const std::string_view> tail);
    int rowsOf(std::string_view piece, int columns) const;

    // The final text, a row a line.
    void writeRowLines(std::span<const std::string_view> rows);

    Terminal& terminal_;
    const AreaDrawing drawing_;
    int drawnRows_ = 0;
    int physicalRows_ = 0;
    bool truncated_ = false;
    bool finalWritten_ = false;
    std::vector<std::string_view> pieces_;  // reused between drawings
};

}  // namespace qvaro
