/*
 * Runs one program under unusual input, output or terminal conditions and reports what it wrote
 * and how it ended. The parent prepares files, pipes or a pseudo-terminal, forks, and the child
 * moves the chosen descriptors onto 0, 1 and 2 before it executes the program. A single loop in
 * the parent then types input, collects both streams, resizes or closes the output and watches a
 * deadline. Reads must not block, because that one loop serves everything in turn.
 */
#include "hostile_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "process.h"

namespace qvaro::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The process id keeps parallel test processes apart and the counter separates calls within one:
// in process 4711 the first run gets "-4711-1-input" and "-4711-2-output".
std::filesystem::path scratchFile(const char* what) {
    static int counter = 0;
    return std::filesystem::temp_directory_path() / ("qvaro-hostile-" + std::to_string(::getpid()) +
                                                     "-" + std::to_string(++counter) + "-" + what);
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    // A write may take fewer bytes than offered: if 60 of 100 are taken, the next call starts at
    // offset 60 with 40 left.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

// Moves `fd` onto `target` in the child; -1 closes the target.
void place(int fd, int target) {
    if (fd < 0) {
        ::close(target);
        return;
    }
    // The copy made by dup2 does not inherit close-on-exec, so it survives execve while the pipe
    // and terminal originals disappear.
    if (fd != target) ::dup2(fd, target);
}

// Reads what is there without blocking; false at the end of the stream.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        // EAGAIN means empty for now, which only arises because setNonBlocking was applied first.
        // After EINTR the caller simply tries again on its next round.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;  // end of stream, or EIO on a terminal whose other side is gone
    }
}

// The flag belongs to the parent's end alone; the program's end of the pipe or terminal stays
// blocking, as it would normally be.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

const char* programPath() { return QVARO_BINARY; }

// Blocks until the child has ended or been killed. Failures in the parent's setup throw, while
// failures of the program are reported in the outcome. The resize fields matter only for terminal
// output.
HostileOutcome runHostile(const HostileRun& run) {
    HostileOutcome outcome;
    const auto started = Clock::now();

    const std::filesystem::path inputPath = scratchFile("input");
    const std::filesystem::path outputPath = scratchFile("output");
    const bool terminal = run.outputKind == OutputKind::Terminal;
    if (!terminal) writeWholeFile(inputPath, run.input);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    int outputPipe[2] = {-1, -1};
    // Close-on-exec matters for ClosedEarly: if the program inherited the read end, closing the
    // parent's copy would never break the pipe.
    if (run.outputKind == OutputKind::Pipe || run.outputKind == OutputKind::ClosedEarly) {
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    }
    int master = -1;
    int slave = -1;
    if (terminal) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(run.rows);
        size.ws_col = static_cast<unsigned short>(run.columns);
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        // No echo: typed answers would land at random places in the output.
        termios modes{};
        ::tcgetattr(slave, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(slave, TCSANOW, &modes);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    }

    std::vector<std::string> environment =
        environmentWith(run.setEnvironment, run.unsetEnvironment);
    // These pointers refer into the strings of `environment`, which must stay unchanged until the
    // fork. Building the list here also spares the child any allocation before execve.
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = programPath();
    char* argv[] = {program.data(), nullptr};

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        // A broken pipe must be the program's own business: start it with the
        // default action, whatever the test process does with the signal.
        ::signal(SIGPIPE, SIG_DFL);
        ::setpgid(0, 0);
        int in = -1;
        int out = -1;
        switch (run.inputKind) {
            case InputKind::Bytes:
                in = terminal ? slave : ::open(inputPath.c_str(), O_RDONLY);
                break;
            case InputKind::Closed:
                in = -1;
                break;
            // Opening a directory for reading succeeds, but each read from it then fails with
            // EISDIR.
            case InputKind::Directory:
                in = ::open("/", O_RDONLY | O_DIRECTORY);
                break;
        }
        switch (run.outputKind) {
            case OutputKind::Pipe:
            case OutputKind::ClosedEarly:
                out = outputPipe[1];
                break;
            case OutputKind::File:
                out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            // The open succeeds and writes then fail with ENOSPC, like a full disk.
            case OutputKind::DevFull:
                out = ::open("/dev/full", O_WRONLY);
                break;
            case OutputKind::DevNull:
                out = ::open("/dev/null", O_WRONLY);
                break;
            case OutputKind::Closed:
                out = -1;
                break;
            case OutputKind::Terminal:
                ::setsid();
                ::ioctl(slave, TIOCSCTTY, 0);
                out = slave;
                break;
        }
        place(errorPipe[1], 2);
        place(in, 0);
        place(out, 1);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }

    ::close(errorPipe[1]);
    setNonBlocking(errorPipe[0]);
    int outputFd = -1;
    // The parent must give up its write end, or drain would never see the end of the stream after
    // the program exits.
    if (outputPipe[0] >= 0) {
        ::close(outputPipe[1]);
        outputFd = outputPipe[0];
    }
    if (terminal) {
        ::close(slave);
        outputFd = master;
    }
    if (outputFd >= 0) setNonBlocking(outputFd);

    // Input typed onto a terminal goes in as the program asks for it; the
    // terminal's own buffer is small.
    std::size_t typed = 0;
    // With no text to wait for, the resize counts as done, so typeAfterResize holds nothing back.
    bool resized = run.resizeAfter.empty();
    // Files, devices and a closed output have nothing to read here, so only standard error and the
    // exit decide when the loop ends.
    bool outputOpen = outputFd >= 0;
    bool errorOpen = true;
    int status = 0;
    bool reaped = false;
    const auto deadline = started + run.timeout;
    while (true) {
        if (!reaped) {
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child) reaped = true;
        }
        // An exit alone is not enough, since a pipe can still hold unread bytes.
        if (reaped && !errorOpen && (!outputOpen || terminal)) break;
        if (reaped && terminal) {
            // The program is gone: what it wrote is all in the master's buffer.
            if (outputOpen) drain(outputFd, outcome.output);
            if (errorOpen) drain(errorPipe[0], outcome.error);
            break;
        }
        if (Clock::now() > deadline) {
            outcome.timedOut = true;
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            if (!reaped) ::waitpid(child, &status, 0);
            reaped = true;
            break;
        }
        // If the terminal accepts each piece whole, 600 bytes go in as 256, 256 and 88. When its
        // buffer is full the write fails, `typed` stays put and the same bytes are offered next
        // round.
        if (terminal && typed < run.input.size() && (resized || !run.typeAfterResize)) {
            const ssize_t put = ::write(master, run.input.data() + typed,
                                        std::min<std::size_t>(run.input.size() - typed, 256));
            if (put > 0) typed += static_cast<std::size_t>(put);
        }
        pollfd fds[2];
        nfds_t count = 0;
        // Finished streams are left out, as their hang-up would make poll return at once and the
        // loop spin. With none left, poll is just a 20 ms pause between checks for the exit.
        if (errorOpen) fds[count++] = pollfd{errorPipe[0], POLLIN, 0};
        if (outputOpen) fds[count++] = pollfd{outputFd, POLLIN, 0};
        ::poll(fds, count, 20);
        if (errorOpen && !drain(errorPipe[0], outcome.error)) errorOpen = false;
        if (outputOpen) {
            if (!drain(outputFd, outcome.output)) {
                outputOpen = false;
            } else if (run.outputKind == OutputKind::ClosedEarly &&
                       outcome.output.size() >= run.closeAfterBytes) {
                ::close(outputFd);
                // The limit is a minimum: one drain may collect 4096 bytes against a limit of
                // 1000. Resetting the descriptor prevents a second close after the loop.
                outputFd = -1;
                outputOpen = false;
            }
        }
        // Searching all the output so far finds the text even when it arrives split over two
        // reads.
        if (!resized && outcome.output.find(run.resizeAfter) != std::string::npos) {
            winsize size{};
            size.ws_row = static_cast<unsigned short>(run.resizeRows);
            size.ws_col = static_cast<unsigned short>(run.resizeColumns);
            ::ioctl(master, TIOCSWINSZ, &size);
            resized = true;
        }
    }
    if (outputFd >= 0) ::close(outputFd);
    ::close(errorPipe[0]);

    // A timed-out run never counts as exited. Status 127 can also mean that execve itself failed.
    if (WIFEXITED(status) && !outcome.timedOut) {
        outcome.exited = true;
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    // Read only after the child has been reaped, so its writes are complete.
    if (run.outputKind == OutputKind::File) outcome.output = readWholeFile(outputPath);
    // Some runs create neither file or just one; the error_code overload keeps remove from
    // throwing.
    std::error_code ignored;
    std::filesystem::remove(inputPath, ignored);
    std::filesystem::remove(outputPath, ignored);
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return outcome;
}

}  // namespace qvaro::e2e
