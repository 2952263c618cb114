#pragma once
// The run on the live board: the tasks of a run without options, or the story
// of a run with options played at its speed, then what the run leaves behind.

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/scenario/scenario_file.h"
#include "simulation/driver.h"

namespace qvaro {

// Plays the run on `state`, made at program start, then writes the seed line,
// the summary and the files asked for; `lesson` is the scenario file's, if one
// was read. False when a file could not be written. The run's tasks may still
// wait on `state` when it returns.
bool runLive(RunState& state, const Options& options, bool withOptions,
             const std::vector<MessagesQueue>& messages, const Scenario* lesson,
             std::optional<std::uint64_t> storySeed, OutputWriter& files, Terminal& out);

}  // namespace qvaro
