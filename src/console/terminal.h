#pragma once
// The console that standard output goes to. The program writes through this
// interface only, so tests can put a recording terminal in its place.

#include <span>
#include <string_view>

namespace qvaro {

class Terminal {
public:
    virtual ~Terminal() = default;

    // Writes the bytes with one write; failures are ignored.
    virtual void write(std::string_view bytes) = 0;

    // Whether standard output is a console (a terminal; on Windows a console
    // screen buffer). It cannot change while the process runs, so the back ends
    // ask once, and the sizes below are never asked of a file or a pipe.
    virtual bool isConsole() { return windowColumns() > 0 || reachableRows() > 0; }

    // Columns of the visible window, asked afresh on every call on a console,
    // so a resize shows at the next call; 0 when standard output is no console
    // or cannot be asked.
    virtual int windowColumns() = 0;

    // Columns at which written text wraps onto the next row: the window of a
    // terminal, the screen buffer of the Windows console, which may be wider
    // than its window; 0 when standard output is no console.
    virtual int wrapColumns() { return windowColumns(); }

    // Rows that the live area can reach by moving the cursor: the window of a
    // terminal, the screen buffer of the Windows console; 0 when standard
    // output is no console or cannot be asked.
    virtual int reachableRows() = 0;

    // One drawing of the live area: move up and erase `eraseRows` rows, bottom
    // row first; then write each piece unchanged followed by a move to the first
    // column of the next row, scrolling when the cursor stands on the last row.
    // When standard output is no console, only the pieces are written.
    virtual void drawRows(int eraseRows, std::span<const std::string_view> pieces) = 0;
};

// The back end of this platform for the process's standard output.
Terminal& standardOutput();

// Writes a finished text to standard output with a single write; failures are ignored.
void writeConsole(std::string_view text, Terminal& out = standardOutput());

}  // namespace qvaro
