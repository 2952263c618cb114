#pragma once
// Running the program against hostile standard streams: input from a file or
// nothing at all, output to a pipe, a file, /dev/full, a pipe that the reader
// closes early, or a pseudo-terminal that may be resized while it runs.
// Standard error always goes to a pipe of its own, so that anything the
// program (or a sanitizer) writes there is seen.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace qvaro::e2e {

enum class InputKind {
    Bytes,      // a file holding `input`
    Closed,     // descriptor 0 closed
    Directory,  // descriptor 0 open on a directory: every read fails
};

enum class OutputKind {
    Pipe,         // read to the end
    File,         // a regular file, read back afterwards
    DevFull,      // every write fails with "no space left"
    DevNull,      // every write succeeds and is thrown away
    ClosedEarly,  // a pipe whose reader goes away after `closeAfterBytes`
    Closed,       // descriptor 1 closed
    Terminal,     // a pseudo-terminal of `rows` x `columns`; input is typed onto it
};

struct HostileRun {
    std::string input;
    InputKind inputKind = InputKind::Bytes;
    OutputKind outputKind = OutputKind::Pipe;
    std::size_t closeAfterBytes = 4096;
    int rows = 24;
    int columns = 80;
    // On a terminal: once this text has been written, the window is resized.
    std::string resizeAfter;
    int resizeRows = 0;
    int resizeColumns = 0;
    // On a terminal: type the input only after the resize.
    bool typeAfterResize = false;
    // "NAME=value" put in place, and names taken out of the environment.
    std::vector<std::string> setEnvironment;
    std::vector<std::string> unsetEnvironment;
    std::chrono::seconds timeout{30};
};

struct HostileOutcome {
    bool exited = false;    // ended by exit (not by a signal, not killed for a hang)
    int exitStatus = -1;    // when exited
    int signal = 0;         // the signal that ended it, when it did not exit
    bool timedOut = false;  // killed after the timeout
    std::string output;     // standard output (empty for /dev/full and closed outputs)
    std::string error;      // standard error
    std::chrono::milliseconds elapsed{0};
};

HostileOutcome runHostile(const HostileRun& run);

// The program's own path.
const char* programPath();

}  // namespace qvaro::e2e
