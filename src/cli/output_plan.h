#pragma once
// Where the files a run writes may go: never over the scenario file being read,
// another output or standard input; an output that is standard output itself is
// written into it, after everything else the program writes there.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/file_identity.h"
#include "cli/options.h"
#include "console/terminal.h"

namespace qvaro {

struct NamedOutput {
    NamedOutput(std::string optionName, std::string file, std::string derivedFromName = {})
        : option(std::move(optionName)),
          path(std::move(file)),
          derivedFrom(std::move(derivedFromName)) {}
    std::string option;  // "--diagram"
    std::string path;
    // For one of several files named after one given name (the pictures of a
    // comparison): that name. It must be a file's name, not a device's or a pipe's.
    std::string derivedFrom;
};

// The output files the options name, in the order of --help; with --compare,
// --diagram names one picture per order.
std::vector<NamedOutput> namedOutputs(const Options& options);

struct OutputPlan {
    // The paths of the outputs that are standard output.
    std::vector<std::string> intoStandardOutput;
};

// Compares the outputs, as files, with the scenario file, with each other and
// with the standard streams: a usage error for an output that is the scenario
// file, for two outputs that are one file (devices such as /dev/null may be
// named more than once, a terminal that is standard input or output may not),
// for an output that is standard input unless that is a device, and for names
// derived from a device, a pipe or standard output.
std::variant<OutputPlan, UsageError> planOutputs(const std::vector<NamedOutput>& outputs,
                                                 const std::optional<std::string>& scenarioFile,
                                                 FileFinder& files);

// Writes the outputs as planned: each file whole or not at all, and those that
// are standard output kept, to be written into it at the end.
class OutputWriter {
public:
    explicit OutputWriter(OutputPlan plan) : plan_(std::move(plan)) {}

    // Nothing when the file was written or kept, else the reason.
    std::optional<std::string> write(const std::string& path, std::string bytes);

    // The same, a failure told in one ERROR line on `out` that names the file and the
    // reason, so that the run goes on; false when the file could not be written.
    bool writeOrSay(const std::string& path, std::string bytes, Terminal& out);

    // Writes what was kept into standard output, in the order it was made, and
    // forgets it. The last thing the program writes there.
    void writeKept(Terminal& out);

private:
    OutputPlan plan_;
    std::vector<std::string> kept_;
};

}  // namespace qvaro
