#pragma once
// Operating-system facts and switches that the start-up step needs. Each
// platform implements these in its own *_posix.cpp or *_windows.cpp file.

#include <optional>
#include <string>

namespace qvaro {

struct OsVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;  // already reduced to its low 16 bits
};

// The version the operating system reports; none where it reports no Windows version.
std::optional<OsVersion> osVersion();

// Switches on the interpretation of control sequences on the Windows console;
// does nothing elsewhere. Returns whether the switch worked.
bool enableAnsiConsole();

// The console output code page; 0 when there is none or it cannot be read.
unsigned consoleOutputCodePage();

// Makes writes to a closed pipe fail with an error instead of ending the process.
void ignoreBrokenPipe();

// While one lives, Ctrl+C does not end the process: it is noted, for a long
// computation to ask between its steps and stop where it stands. The process's
// own way comes back when it ends. One at a time.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    // Whether Ctrl+C was pressed since it began.
    bool pressed() const;
};

// The first read of at most 1024 bytes of "/proc/version"; empty when unreadable.
std::string readProcVersion();

}  // namespace qvaro
