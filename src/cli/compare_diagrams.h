#pragma once
// --diagram with --compare: one picture per compared order, each named after the
// name given, all on one time scale (pixels a second) so that they can be laid
// side by side or one above the other.

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/record/comparison_table.h"

namespace qvaro {

// The picture of `order`: "-ORDER" before a final ".svg" (in any case), else
// "-ORDER.svg" after the whole name: run.svg -> run-fifo.svg, run -> run-fifo.svg.
std::string derivedDiagramName(std::string_view path, std::string_view order);

// Writes one picture per run under its derived name, all on one time scale, each
// as wide as its own run needs; a picture that cannot be written gets one ERROR
// line and the others are still written. False when any failed.
bool writeComparedDiagrams(const Options& options, const std::vector<ComparedRun>& runs,
                           OutputWriter& files, Terminal& out);

}  // namespace qvaro
