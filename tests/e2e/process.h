#pragma once
// Running helper programs for the end-to-end tests: argument vectors, no shell.

#include <string>
#include <vector>

namespace qvaro::e2e {

// The current environment with `overrides` ("NAME=value") put in place and the
// names in `removed` taken out, as an envp-style list.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed = {});

struct CommandResult {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output; standard error is discarded
};

// Runs argv[0] (looked up in PATH) with standard input from /dev/null and
// waits for it; kills its process group after `timeoutSeconds`. Without
// `captureOutput` standard output goes to /dev/null too, so that daemons the
// program leaves behind hold no pipe of ours open.
CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, int timeoutSeconds = 60,
                         bool captureOutput = true);

// Runs argv[0] with standard input from the file `input`, standard output into
// the file `output` (truncated first, or appended to as ">>" would) and standard
// error into the file `error`, and waits for it. The exit status, or -1 when it
// did not exit normally.
int runWithFiles(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& input, const std::string& output, const std::string& error,
                 bool appendOutput = false);

// Whether a program of that name can be found in PATH.
bool programInPath(const std::string& name);

}  // namespace qvaro::e2e
