#pragma once
// --compare: the table that takes the live board's place.

#include <string>
#include <vector>

#include "core/record/order_comparison.h"
#include "core/story/compare_orders.h"

namespace qvaro {

// The table for these runs, centred for a console this wide.
std::string comparisonText(const std::vector<ComparedRun>& runs, int consoleWidth);

}  // namespace qvaro
