#pragma once
// The summary as the console prints it after the final board.

#include <string>

#include "core/record/summary.h"
#include "core/story/run_record.h"

namespace qvaro {

// The summary, each line centred for the console width and ended by a line feed;
// coloured with the label presets, plain text when colour is off.
std::string renderSummary(const RunRecord& record, int consoleWidth);

}  // namespace qvaro
