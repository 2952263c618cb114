#pragma once
// The run with --compare: the scenario computed under every order asked for,
// without waiting, and one table in place of the live board.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/scenario/scenario_file.h"
#include "simulation/clock.h"

namespace qvaro {

// What --compare --find needs to search each order's runs.
struct CompareSearch {
    std::string_view lessonText;        // the lesson file's text
    Clock& clock;                       // for the progress line
    std::function<bool()> interrupted;  // Ctrl+C, asked between runs
};

// Each search of a comparison judges at most this many runs, so that the whole
// table of a shipped example comes within seconds.
inline constexpr std::uint64_t CompareSearchRuns = 5'000;

// Prints the table, the seed line for a drawn seed, and writes the diagrams and
// the page asked for; `lesson` is the scenario file's, if one was read. With
// `search`, the table of what each order keeps over every run follows the
// table of this draw. False when a file could not be written.
bool runComparison(const Options& options, const std::vector<MessagesQueue>& messages,
                   const Scenario* lesson, std::uint64_t storySeed, OutputWriter& files,
                   Terminal& out, const CompareSearch* search = nullptr);

}  // namespace qvaro
