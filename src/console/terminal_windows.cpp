// The terminal back end for the Windows console: text through WriteConsoleW
// (bytes through WriteFile when standard output is no console), the cursor
// moved and rows blanked through the console functions (cursor_console.h).

#include <windows.h>

#include <string>

#include "console/cursor_console.h"
#include "console/terminal.h"

namespace qvaro {

namespace {

class WindowsTerminal final : public Terminal {
public:
    void write(std::string_view bytes) override {
        const HANDLE out = output();
        if (console_) {
            writeToConsole(out, bytes);
        } else {
            writeBytes(out, bytes);
        }
    }

    bool isConsole() override { return console_; }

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

    // The console wraps at the screen buffer's width, which may exceed the window's.
    int wrapColumns() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!screenBufferInfo(info)) return 0;
        return info.dwSize.X;
    }

    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!screenBufferInfo(info)) {
            // Not a console: the pieces run together, nothing moves.
            for (const auto piece : pieces) write(piece);
            return;
        }
        WindowsCursorConsole console(*this);
        drawOnCursorConsole(console, eraseRows, pieces);
    }

private:
    static HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

    // A file or a pipe gets the bytes unchanged: a line feed stays one byte.
    static void writeBytes(HANDLE out, std::string_view bytes) {
        while (!bytes.empty()) {
            const DWORD chunk =
                bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (WriteFile(out, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
            bytes.remove_prefix(written);
        }
    }

    // The console would read bytes in its output code page, which is rarely
    // UTF-8; as UTF-16 the text shows the same whatever that code page is.
    // Invalid UTF-8 becomes U+FFFD.
    static void writeToConsole(HANDLE out, std::string_view bytes) {
        constexpr std::size_t MaxChunk = 1 << 20;
        while (!bytes.empty()) {
            std::size_t size = bytes.size() < MaxChunk ? bytes.size() : MaxChunk;
            // Cut only in front of the first byte of a character.
            while (size < bytes.size() && size > 0 &&
                   (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80) {
                --size;
            }
            if (size == 0) size = bytes.size() < MaxChunk ? bytes.size() : MaxChunk;
            const int length = static_cast<int>(size);
            const int wideLength =
                MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
            if (wideLength <= 0) return;
            std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, wide.data(), wideLength);
            std::wstring_view left = wide;
            while (!left.empty()) {
                DWORD written = 0;
                if (WriteConsoleW(out, left.data(), static_cast<DWORD>(left.size()), &written,
                                  nullptr) == 0 ||
                    written == 0) {
                    return;
                }
                left.remove_prefix(written);
            }
            bytes.remove_prefix(size);
        }
    }

    // Asked afresh on a console, so a resize shows at the next call; never
    // asked of a file or a pipe.
    bool screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) const {
        return console_ && GetConsoleScreenBufferInfo(output(), &info) != 0;
    }

    static bool consoleOutput() {
        DWORD mode = 0;
        return GetConsoleMode(output(), &mode) != 0;
    }

    // The console functions behind the portable drawing.
    class WindowsCursorConsole final : public CursorConsole {
    public:
        explicit WindowsCursorConsole(WindowsTerminal& terminal) : terminal_(terminal) {}

        bool state(ConsoleState& out) override {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            if (!terminal_.screenBufferInfo(info)) return false;
            out.bufferColumns = info.dwSize.X;
            out.bufferRows = info.dwSize.Y;
            out.cursor = ConsoleCell{info.dwCursorPosition.X, info.dwCursorPosition.Y};
            return true;
        }
        void write(std::string_view bytes) override { terminal_.write(bytes); }
        void moveCursor(ConsoleCell to) override {
            SetConsoleCursorPosition(
                output(), COORD{static_cast<SHORT>(to.column), static_cast<SHORT>(to.row)});
        }
        void blankRow(int row) override {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            if (!terminal_.screenBufferInfo(info)) return;
            DWORD written = 0;
            FillConsoleOutputCharacterW(output(), L' ', static_cast<DWORD>(info.dwSize.X),
                                        COORD{0, static_cast<SHORT>(row)}, &written);
        }

    private:
        WindowsTerminal& terminal_;
    };

    // Asked once, before the first byte: what standard output is never changes.
    const bool console_ = consoleOutput();
};

}  // namespace

Terminal& standardOutput() {
    static WindowsTerminal terminal;
    return terminal;
}

}  // namespace qvaro
