// The terminal back end for POSIX systems: ECMA-48 controls on standard output.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/terminal.h"

namespace qvaro {

namespace {

constexpr std::string_view MoveUpAndEraseRow = "\x1b[1A\x1b[2K";
// Carriage return and line feed: the start of the next row, and a scroll when
// the cursor stands on the last row of the screen.
constexpr std::string_view NextRowStart = "\r\n";

class PosixTerminal final : public Terminal {
public:
    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // failures are ignored
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    int windowColumns() override {
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
        return size.ws_col;
    }

    int reachableRows() override {
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
        return size.ws_row;
    }

    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        const bool console = ::isatty(STDOUT_FILENO) == 1;
        std::size_t total = 0;
        for (const auto piece : pieces) total += piece.size() + NextRowStart.size();
        if (console && eraseRows > 0) total += MoveUpAndEraseRow.size() * static_cast<std::size_t>(eraseRows);

        // One drawing goes out in one write, so the screen never shows half of it.
        frame_.clear();
        frame_.reserve(total);
        if (console) {
            for (int i = 0; i < eraseRows; ++i) frame_.append(MoveUpAndEraseRow);
        }
        for (const auto piece : pieces) {
            frame_.append(piece);
            if (console) frame_.append(NextRowStart);
        }
        write(frame_);
    }

private:
    std::string frame_;  // reused between drawings; drawings are serialised by the board lock
};

}  // namespace

Terminal& standardOutput() {
    static PosixTerminal terminal;
    return terminal;
}

}  // namespace qvaro
