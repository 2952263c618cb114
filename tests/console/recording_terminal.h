#pragma once
// A terminal for tests: records every drawing, keeps the bytes that the POSIX back
// end would write, and, when it plays a console, applies the drawings to a small
// screen model (rows, a cursor, scrolling into a history) so tests can check what
// a person would see. It plays a terminal with a pending wrap, or the Windows
// console, which wraps at once and is drawn on through cursor positions.

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/cursor_console.h"
#include "console/terminal.h"

namespace qvaro {

// A character screen of fixed size with a history of rows scrolled off its top.
// Characters are bytes; writing in the last column leaves a pending wrap, as
// terminals do, which a cursor movement cancels; or, as the Windows console
// does, moves the cursor to the start of the next row at once.
class ScreenModel {
public:
    ScreenModel(int columns, int rows, bool wrapAtOnce = false)
        : columns_(columns), screen_(static_cast<std::size_t>(rows)), wrapAtOnce_(wrapAtOnce) {}

    void moveUp() {
        pendingWrap_ = false;
        if (row_ > 0) --row_;
    }
    void eraseRow() { screen_[static_cast<std::size_t>(row_)].clear(); }
    void blankRow(int row) { screen_[static_cast<std::size_t>(row)].clear(); }
    void carriageReturn() {
        pendingWrap_ = false;
        column_ = 0;
    }
    void lineFeed() {
        pendingWrap_ = false;
        if (row_ + 1 < static_cast<int>(screen_.size())) {
            ++row_;
            return;
        }
        history_.push_back(screen_.front());
        screen_.erase(screen_.begin());
        screen_.emplace_back();
    }
    void put(char c) {
        if (pendingWrap_) {
            carriageReturn();
            lineFeed();
        }
        std::string& line = screen_[static_cast<std::size_t>(row_)];
        if (static_cast<int>(line.size()) <= column_) {
            line.resize(static_cast<std::size_t>(column_), ' ');
            line.push_back(c);
        } else {
            line[static_cast<std::size_t>(column_)] = c;
        }
        if (column_ + 1 == columns_ && wrapAtOnce_) {
            carriageReturn();
            lineFeed();
        } else if (column_ + 1 == columns_) {
            pendingWrap_ = true;
        } else {
            ++column_;
        }
    }
    void text(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == '\n') {  // a tty turns a line feed into CR LF
                carriageReturn();
                lineFeed();
            } else if (c == '\r' && wrapAtOnce_) {
                carriageReturn();
            } else {
                put(c);
            }
        }
    }

    // The history, then the screen without its trailing empty rows.
    std::vector<std::string> everything() const {
        std::vector<std::string> rows(history_.begin(), history_.end());
        rows.insert(rows.end(), screen_.begin(), screen_.end());
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
    const std::vector<std::string>& screen() const { return screen_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(screen_.size()); }
    void moveTo(int column, int row) {
        pendingWrap_ = false;
        column_ = column;
        row_ = row;
    }
    void resize(int columns, int rows) {
        columns_ = columns;
        while (static_cast<int>(screen_.size()) > rows) {
            history_.push_back(screen_.front());
            screen_.erase(screen_.begin());
            if (row_ > 0) --row_;
        }
        screen_.resize(static_cast<std::size_t>(rows));
    }

private:
    int columns_;
    std::vector<std::string> screen_;
    std::deque<std::string> history_;
    int row_ = 0;
    int column_ = 0;
    bool pendingWrap_ = false;
    bool wrapAtOnce_ = false;
};

class RecordingTerminal final : public Terminal {
public:
    struct Drawing {
        int eraseRows;
        std::vector<std::string> pieces;
    };

    // A pipe: no size, and drawings write only their pieces.
    RecordingTerminal() = default;
    // A console window of the given size.
    RecordingTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), screen_(columns, rows) {}

    void write(std::string_view text) override {
        bytes.append(text);
        if (console()) screen_.text(text);
    }
    int windowColumns() override { return columns_; }
    int reachableRows() override { return rows_; }
    // The Windows console: a screen buffer `bufferColumns` wide, of which the
    // window shows `windowColumns`; the screen buffer is the window's height.
    static RecordingTerminal windowsConsole(int bufferColumns, int rows, int windowColumns = 0) {
        RecordingTerminal terminal(windowColumns > 0 ? windowColumns : bufferColumns, rows);
        terminal.bufferColumns_ = bufferColumns;
        terminal.screen_ = ScreenModel(bufferColumns, rows, true);
        return terminal;
    }

    int wrapColumns() override { return bufferColumns_ > 0 ? bufferColumns_ : columns_; }

    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        if (bufferColumns_ > 0) {
            drawings.push_back(Drawing{eraseRows, {pieces.begin(), pieces.end()}});
            ModelConsole console(*this);
            drawOnCursorConsole(console, eraseRows, pieces);
            return;
        }
        Drawing drawing{eraseRows, {}};
        for (int i = 0; console() && i < eraseRows; ++i) {
            bytes.append("\x1b[1A\x1b[2K");
            screen_.moveUp();
            screen_.eraseRow();
        }
        for (const auto piece : pieces) {
            drawing.pieces.emplace_back(piece);
            bytes.append(piece);
            if (console()) {
                bytes.append("\r\n");
                for (const char c : piece) screen_.put(c);
                screen_.carriageReturn();
                screen_.lineFeed();
            }
        }
        drawings.push_back(std::move(drawing));
    }

    // A window resize: takes effect for the screen at once and for the area at
    // its next drawing.
    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        screen_.resize(columns, rows);
    }

    bool console() const { return rows_ > 0; }
    const ScreenModel& screen() const { return screen_; }

    std::string bytes;
    std::vector<Drawing> drawings;

private:
    // The console calls of the Windows back end, applied to the screen model.
    class ModelConsole final : public CursorConsole {
    public:
        explicit ModelConsole(RecordingTerminal& terminal) : terminal_(terminal) {}
        bool state(ConsoleState& out) override {
            out.bufferColumns = terminal_.screen_.columns();
            out.bufferRows = terminal_.screen_.rows();
            out.cursor =
                ConsoleCell{terminal_.screen_.cursorColumn(), terminal_.screen_.cursorRow()};
            return true;
        }
        void write(std::string_view written) override { terminal_.write(written); }
        void moveCursor(ConsoleCell to) override { terminal_.screen_.moveTo(to.column, to.row); }
        void blankRow(int row) override { terminal_.screen_.blankRow(row); }

    private:
        RecordingTerminal& terminal_;
    };

    int columns_ = 0;
    int rows_ = 0;
    int bufferColumns_ = 0;  // the Windows console; 0 for a terminal
    ScreenModel screen_{1, 1};
};

}  // namespace qvaro
