#pragma once
// --compare: the scenario computed under each order without waiting, and the
// table that takes the live board's place.

#include <cstdint>
#include <string>
#include <vector>

#include "record/order_comparison.h"
#include "simulation/copy_plan.h"
#include "simulation/messages.h"
#include "simulation/orders/order_name.h"

namespace qvaro {

struct ComparePlan {
    std::uint64_t seed = 0;
    int users = 3;
    std::vector<std::vector<CopyPlan>> copies;  // what the scenario fixed, by line - 1
    std::vector<OrderName> orders;
};

// One record per order, in the plan's order; `info` describes the scenario.
std::vector<ComparedRun> compareOrders(const std::vector<MessagesQueue>& messages,
                                       const ComparePlan& plan, const RunInfo& info);

// The table for these runs, centred for a console this wide.
std::string comparisonText(const std::vector<ComparedRun>& runs, int consoleWidth);

}  // namespace qvaro
