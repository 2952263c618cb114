#pragma once
// --compare: the table that takes the live board's place.

#include <string>
#include <vector>

#include "core/record/comparison_table.h"
#include "core/story/comparison_runs.h"

namespace qvaro {

// Lines centred as one block for a console this wide, a blank line left empty.
std::string centredBlock(std::string table, int consoleWidth);

// The table for these runs, centred for a console this wide.
std::string comparisonText(const std::vector<ComparedRun>& runs, int consoleWidth);

}  // namespace qvaro
