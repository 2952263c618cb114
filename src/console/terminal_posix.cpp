// The terminal back end for POSIX systems: ECMA-48 controls on standard output.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/frame.h"
#include "console/terminal.h"

namespace qvaro {

namespace {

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

    bool isConsole() override { return terminal_; }

    int windowColumns() override { return windowSize().ws_col; }

    // The window: a terminal's rows above it are out of the cursor's reach.
    int reachableRows() override { return windowSize().ws_row; }

    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        // One drawing goes out in one write, so the screen never shows half of it.
        composeDrawing(frame_, eraseRows, pieces, terminal_);
        write(frame_);
    }

private:
    // The window of standard output, asked afresh on a terminal; all zero,
    // without asking, when it is none.
    winsize windowSize() const {
        winsize size{};
        if (!terminal_ || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return winsize{};
        return size;
    }

    // Asked once, before the first byte: what standard output is never changes.
    const bool terminal_ = ::isatty(STDOUT_FILENO) == 1;
    std::string frame_;  // reused between drawings; drawings are serialised by the board lock
};

}  // namespace

Terminal& standardOutput() {
    static PosixTerminal terminal;
    return terminal;
}

}  // namespace qvaro
