#pragma once
// The search on the console: --find PROPERTY searches the runs of the lesson
// for one that breaks the property, prints the answer as one paragraph and the
// run found as a lesson, and leaves the outputs asked for about that run.

#include <functional>
#include <optional>
#include <string_view>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "simulation/clock.h"

namespace qvaro {

// What the lesson's settings refuse about the search (--find-losses under an
// order without a sequencer); none when it can run. `options` are those in force.
std::optional<UsageError> findSettingsConflict(const Options& options);

struct FindConsole {
    Terminal& out;
    OutputWriter& files;
    Clock& clock;                       // for the time searched and the progress line
    std::function<bool()> interrupted;  // Ctrl+C, asked between runs
};

// Searches, prints and writes. `lessonText` is the lesson file's text; the
// search's seed is `seedWhenNone` when neither the lesson nor the command line
// gives one. The exit status: 0 found, 1 none found (or an output file could
// not be written).
int runFind(const Options& options, std::string_view lessonText, std::uint64_t seedWhenNone,
            const FindConsole& console);

}  // namespace qvaro
