#pragma once
// A lesson file read for a run: its scenario checked, its setup lines put under
// the command line, and what the run cannot show refused.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "core/scenario/scenario_file.h"

namespace qvaro {

struct LoadedLesson {
    Options options;  // in force: the command line's, and the file's where it names none
    Scenario scenario;
    std::vector<std::string> notes;  // INFO lines for before the timeline
};

// Reads the scenario file that commandLine names. On a fault, the whole line for
// the standard error: FILE:LINE:COLUMN with what was expected, or a usage error.
std::variant<LoadedLesson, std::string> loadLesson(const Options& commandLine);

// Losses and recovery are shown with the sequencer only: the FILE:LINE:COLUMN
// line for a lost copy (x) in `scenario`, read from `path`, when `inForce` runs
// another order or compares orders; none otherwise.
std::optional<std::string> lossRefused(const Options& inForce, const Scenario& scenario,
                                       const std::string& path);

}  // namespace qvaro
