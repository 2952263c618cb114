#pragma once
// The run with --compare: the scenario computed under every order asked for,
// without waiting, and one table in place of the live board.

#include <cstdint>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/scenario/scenario_file.h"

namespace qvaro {

// Prints the table, the seed line for a drawn seed, and writes the diagrams and
// the page asked for; `lesson` is the scenario file's, if one was read. False
// when a file could not be written.
bool runComparison(const Options& options, const std::vector<MessagesQueue>& messages,
                   const Scenario* lesson, std::uint64_t storySeed, OutputWriter& files,
                   Terminal& out);

}  // namespace qvaro
