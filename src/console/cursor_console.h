#pragma once
// Drawing live-area rows on a console driven through cursor positions (the
// Windows console functions), kept apart from the OS calls so tests can run it.

#include <span>
#include <string_view>

namespace qvaro {

// A cell of the screen buffer: column and row from 0.
struct ConsoleCell {
    int column = 0;
    int row = 0;
};

// What the console reports: its buffer's size and where the cursor stands.
struct ConsoleState {
    int bufferColumns = 0;
    int bufferRows = 0;
    ConsoleCell cursor;
};

// The console calls the drawing needs. Such a console wraps text at the
// buffer's width and moves the cursor to the next row as soon as the last
// column is written (no pending wrap), scrolling on the last row.
class CursorConsole {
public:
    virtual ~CursorConsole() = default;
    // False when the console cannot be asked.
    virtual bool state(ConsoleState& out) = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual void moveCursor(ConsoleCell to) = 0;
    virtual void blankRow(int row) = 0;
};

// One drawing of Terminal::drawRows: moves up and blanks `eraseRows` rows,
// then writes each piece and goes to the start of the next row. A piece that
// left the cursor at the start of a row has already taken its last row (it
// filled the last column, and the console wrapped at once), so the cursor stays
// there: a piece as wide as the buffer takes one row, as on a terminal with a
// pending wrap, and the rows the live area counts are the rows used.
void drawOnCursorConsole(CursorConsole& console, int eraseRows,
                         std::span<const std::string_view> pieces);

}  // namespace qvaro
