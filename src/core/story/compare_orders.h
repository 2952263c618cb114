#pragma once
// One scenario computed under several orders without waiting, each a record of
// its own, for the comparison of the orders.

#include <cstdint>
#include <vector>

#include "core/record/order_comparison.h"
#include "core/story/copy_plan.h"
#include "core/story/messages.h"
#include "core/story/process_fault.h"
#include "core/story/orders/order_name.h"

namespace qvaro {

struct ComparePlan {
    std::uint64_t seed = 0;
    int users = 3;
    std::vector<std::vector<CopyPlan>> copies;  // what the scenario fixed, by line - 1
    std::vector<OrderName> orders;
    bool recover = false;                       // on the sequencer's row, the only order with it
    std::int64_t resendAfter = 14'000'000'000;  // run-time nanoseconds
    std::vector<ProcessFault> faults{};         // the same crashes under every order
};

// One record per order, in the plan's order; `info` describes the scenario.
std::vector<ComparedRun> compareOrders(const std::vector<MessagesQueue>& messages,
                                       const ComparePlan& plan, const RunInfo& info);

}  // namespace qvaro
