#pragma once
// A lesson file's setup lines put under the command line: the options in force, and
// what the person is told about them before the timeline.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "core/scenario/scenario_file.h"

namespace qvaro {

struct Lesson {
    Options options;  // in force: the command line's, and the file's where it names none
    // INFO lines for before the timeline: the setup in force when the file has setup
    // lines, and the delays for users the run does not have when there were any.
    std::vector<std::string> notes;
};

// Applies the setup lines read from `path` under `commandLine` (a setting the command
// line gives wins, --seed random included) and keeps the scenario's @ delays to the
// users in force. The error is the whole FILE:LINE:COLUMN line for the standard error
// (a file's resend-after without recover in force), or a usage error.
std::variant<Lesson, std::string, UsageError> applyLessonSetup(const Options& commandLine,
                                                               const std::vector<SetupLine>& setup,
                                                               const std::string& path,
                                                               Scenario& scenario);

// The setup lines a saved scenario carries: every story-shaping setting in force
// that differs from the program's default, and the seed of the run.
std::vector<SetupLine> setupInForce(const Options& options, std::optional<std::uint64_t> seed);

}  // namespace qvaro
