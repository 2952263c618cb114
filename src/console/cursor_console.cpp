#include "console/cursor_console.h"

#include "console/width.h"

namespace qvaro {

namespace {

// Results of the console calls are ignored: a failed move or erase leaves the
// drawing where it is, and the next drawing starts from there.
void moveUpAndBlank(CursorConsole& console) {
    ConsoleState state;
    console.state(state);
    ConsoleCell to = state.cursor;
    if (to.row > 0) --to.row;
    console.moveCursor(to);
    console.blankRow(to.row);
}

// Whether writing `piece` from the start of a row has just wrapped the cursor
// onto the start of a fresh row. Only asked when the cursor stands in column 0;
// a piece of no width (empty, or only zero-width characters) leaves it there
// without wrapping.
bool wrappedOntoRowStart(std::string_view piece, const ConsoleState& after) {
    return after.cursor.column == 0 && !piece.empty() && visibleWidth(piece) > 0;
}

void moveToNextRowStart(CursorConsole& console, const ConsoleState& state) {
    if (state.cursor.row >= state.bufferRows - 1) {
        // On the last row of the buffer a cursor move cannot go further down;
        // a line break scrolls the buffer so the next row is a fresh one.
        console.write("\r\n");
        return;
    }
    console.moveCursor(ConsoleCell{0, state.cursor.row + 1});
}

}  // namespace

void drawOnCursorConsole(CursorConsole& console, int eraseRows,
                         std::span<const std::string_view> pieces) {
    for (int i = 0; i < eraseRows; ++i) moveUpAndBlank(console);
    for (const auto piece : pieces) {
        console.write(piece);
        ConsoleState state;
        if (!console.state(state)) continue;
        if (wrappedOntoRowStart(piece, state)) continue;
        moveToNextRowStart(console, state);
    }
}

}  // namespace qvaro
