// The terminal back end for the Windows console: bytes through WriteFile, the
// cursor moved and rows blanked through the console functions.

#include <windows.h>

#include "console/terminal.h"

namespace qvaro {

namespace {

class WindowsTerminal final : public Terminal {
  public:
    void write(std::string_view bytes) override {
        // Bytes, not characters: a line feed stays one byte and UTF-8 goes out unchanged.
        const HANDLE out = output();
        while (!bytes.empty()) {
            const DWORD chunk =
                bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (WriteFile(out, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
            bytes.remove_prefix(written);
        }
    }

    int windowColumns() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!screenBufferInfo(info)) return 0;
        return info.srWindow.Right - info.srWindow.Left + 1;
    }

    int reachableRows() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!screenBufferInfo(info)) return 0;
        return info.dwSize.Y;
    }

    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!screenBufferInfo(info)) {
            // Not a console: the pieces run together, nothing moves.
            for (const auto piece : pieces) write(piece);
            return;
        }
        for (int i = 0; i < eraseRows; ++i) {
            moveUpOneRow();
            eraseRow();
        }
        for (const auto piece : pieces) {
            write(piece);
            moveToNextRowStart();
        }
    }

  private:
    static HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

    static bool screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
        return GetConsoleScreenBufferInfo(output(), &info) != 0;
    }

    // Results of the console calls are ignored: a failed move or erase leaves
    // the drawing where it is, and the next drawing starts from there.
    static void moveUpOneRow() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        screenBufferInfo(info);
        COORD to = info.dwCursorPosition;
        if (to.Y > 0) --to.Y;
        SetConsoleCursorPosition(output(), to);
    }

    static void eraseRow() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        screenBufferInfo(info);
        DWORD written = 0;
        const COORD rowStart{0, info.dwCursorPosition.Y};
        FillConsoleOutputCharacterW(output(), L' ', static_cast<DWORD>(info.dwSize.X), rowStart,
                                    &written);
    }

    void moveToNextRowStart() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        screenBufferInfo(info);
        if (info.dwCursorPosition.Y >= info.dwSize.Y - 1) {
            // On the last row of the buffer a cursor move cannot go further down;
            // a line break scrolls the buffer so the next row is a fresh one.
            write("\r\n");
            return;
        }
        SetConsoleCursorPosition(output(), COORD{info.dwCursorPosition.X,
                                                 static_cast<SHORT>(info.dwCursorPosition.Y + 1)});
        screenBufferInfo(info);
        SetConsoleCursorPosition(output(), COORD{0, info.dwCursorPosition.Y});
    }
};

}  // namespace

Terminal& standardOutput() {
    static WindowsTerminal terminal;
    return terminal;
}

}  // namespace qvaro
