/*
 * Runs a program on a pseudo-terminal and records its output twice: as raw bytes in output_ and,
 * through libvterm, as screen rows and scrollback_. Both records grow only inside pump, which
 * typeLine, waitUntil and waitForExit call; screen, transcript, cursor and occurrences show the
 * state as of the last pump. The end of output and the end of the process are tracked apart, in
 * endOfOutput_ and reaped_, since either can come first.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <thread>

#include "process.h"

namespace qvaro::e2e {

namespace {

// Encodes one code point in one to four bytes: the first byte tells the length, the others carry
// six bits each. U+2588 takes the three-byte branch and gives E2 96 88.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a row of cells; a wide character's second cell adds nothing.
std::string rowText(const VTermScreenCell* cells, int columns) {
    std::string row;
    // A step of at least one cell keeps the loop moving even where a width is 0.
    for (int col = 0; col<columns; col += cells[col].width> 0 ? cells[col].width : 1) {
        if (cells[col].chars[0] == 0) {
            row += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cells[col].chars[i] != 0; ++i) {
            appendUtf8(row, cells[col].chars[i]);
        }
    }
    return trimRight(row);
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

PtySession::PtySession(const std::string& program, int rows, int columns,
                       const std::vector<std::string>& environment)
    : PtySession(std::vector<std::string>{program}, rows, columns, environment) {}

PtySession::PtySession(std::vector<std::string> args, int rows, int columns,
                       const std::vector<std::string>& environment)
    : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtySession::reply, this);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer to this table, not a copy, so it has to be static. Sessions can
    // share it because `this` is passed along as the user data.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = &PtySession::pushLine;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);

    std::vector<std::string> overrides = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    overrides.insert(overrides.end(), environment.begin(), environment.end());
    // What the runner's environment says about colour, width and locale must
    // not leak into the program; only what the test gives counts.
    std::vector<std::string> env =
        environmentWith(overrides, {"NO_COLOR", "QVARO_EAST_ASIAN", "LC_ALL", "LC_CTYPE"});
    std::vector<char*> envp = pointers(env);
    std::vector<char*> argv = pointers(args);

    // The same size as the emulator's: the program must wrap and scroll where libvterm does.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // With no child, both end marks are set, so waitForExit returns -1 at once and the destructor
    // has nothing to kill.
    if (child_ < 0) {
        endOfOutput_ = true;
        reaped_ = true;
        return;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // A reaped pid may already belong to another process, so only an unreaped child is killed and
    // then collected.
    if (!reaped_ && child_ > 0) {
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0) ::close(master_);
    if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtySession::typeLine(std::string_view text) {
    // What a keyboard sends: the characters, then a carriage return, which the
    // terminal's line discipline turns into a line feed.
    std::string keys(text);
    keys += '\r';
    std::string_view left = keys;
    while (!left.empty()) {
        const ssize_t written = ::write(master_, left.data(), left.size());
        // A full terminal buffer gives EAGAIN. Pumping takes the program's output away meanwhile,
        // so that it can get on to reading its input.
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            pump(10ms);
            continue;
        }
        if (written <= 0) return;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PtySession::pump(std::chrono::milliseconds wait) {
    if (endOfOutput_) {
        // Sleeping keeps the callers' loops at their pace; without it they would spin until the
        // deadline.
        std::this_thread::sleep_for(wait);
        return;
    }
    pollfd p{master_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready <= 0) return;
    char buffer[8192];
    // Reads until EAGAIN, which needs the non-blocking mode set in the constructor; on a blocking
    // terminal the second read could hang past `wait`.
    for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<std::size_t>(got));
            vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        endOfOutput_ = true;  // EIO: every copy of the terminal's other side is closed
        return;
    }
}

bool PtySession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so the result of the last pump still counts and a timeout of
        // zero checks once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pump(20ms);
    }
}

int PtySession::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
        // Reading between the checks keeps the program from blocking on a full terminal before it
        // can exit.
        pump(20ms);
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            reaped_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    // Whatever the program wrote before it ended is still in the terminal.
    while (reaped_ && !endOfOutput_ && std::chrono::steady_clock::now() < deadline) pump(20ms);
    return reaped_ ? exitStatus_ : -1;
}

int PtySession::occurrences(std::string_view untrimmed) {
    const std::string text = trimRight(untrimmed);
    int count = 0;
    // Goes on after each hit, so matches do not overlap: "aa" counts twice in "aaaa".
    for (auto at = output_.find(text); at != std::string::npos;
         at = output_.find(text, at + text.size()))
        ++count;
    return count;
}

std::vector<std::string> PtySession::screen() const {
    std::vector<std::string> rows;
    std::vector<VTermScreenCell> cells(static_cast<std::size_t>(columns_));
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < columns_; ++col) {
            vterm_screen_get_cell(screen_, VTermPos{row, col},
                                  &cells[static_cast<std::size_t>(col)]);
        }
        rows.push_back(rowText(cells.data(), columns_));
    }
    return rows;
}

std::vector<std::string> PtySession::transcript() {
    std::vector<std::string> rows = scrollback_;
    const auto visible = screen();
    rows.insert(rows.end(), visible.begin(), visible.end());
    return rows;
}

// Adding the scrolled-off rows gives an index into transcript: with 10 rows in scrollback_ and the
// cursor on screen row 3, the row is 13.
CursorPosition PtySession::cursor() {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return CursorPosition{static_cast<int>(scrollback_.size()) + pos.row, pos.col};
}

// libvterm calls this from vterm_input_write when a row leaves the top. The row is turned into
// text at once, as the cells are only lent for the call.
int PtySession::pushLine(int columns, const VTermScreenCell* cells, void* self) {
    static_cast<PtySession*>(self)->scrollback_.push_back(rowText(cells, columns));
    return 1;
}

void PtySession::reply(const char* bytes, std::size_t length, void* self) {
    // Answers of the terminal (such as to a status query) go back to the program.
    const int master = static_cast<PtySession*>(self)->master_;
    if (master < 0) return;
    const ssize_t written = ::write(master, bytes, length);
    static_cast<void>(written);
}

}  // namespace qvaro::e2e
