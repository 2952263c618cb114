#pragma once
// A lesson file read for a run: its scenario checked, its setup lines put under
// the command line (settingsOf: what the run cannot show is refused there).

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
    std::string text;                // the file's text as read
};

// Reads the scenario file that commandLine names. On a fault, the whole line for
// the standard error: FILE:LINE:COLUMN with what was expected, or a usage error.
std::variant<LoadedLesson, std::string> loadLesson(const Options& commandLine);

}  // namespace qvaro
