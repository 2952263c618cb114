// Start-up facts on POSIX systems: no Windows version, no console code page,
// nothing to switch.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/platform.h"

namespace qvaro {

std::optional<OsVersion> osVersion() { return std::nullopt; }

bool enableAnsiConsole() { return false; }

unsigned consoleOutputCodePage() { return 0; }

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// What a signal handler may set: the one place the process keeps Ctrl+C.
volatile std::sig_atomic_t interruptSeen = 0;
struct sigaction interruptBefore {};

extern "C" void noteInterrupt(int) { interruptSeen = 1; }

}  // namespace

InterruptWatch::InterruptWatch() {
    interruptSeen = 0;
    struct sigaction watch {};
    watch.sa_handler = noteInterrupt;
    sigemptyset(&watch.sa_mask);
    sigaction(SIGINT, &watch, &interruptBefore);
}

InterruptWatch::~InterruptWatch() { sigaction(SIGINT, &interruptBefore, nullptr); }

bool InterruptWatch::pressed() const { return interruptSeen != 0; }

std::string readProcVersion() {
    const int fd = ::open("/proc/version", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t got = -1;
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace qvaro
