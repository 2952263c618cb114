#pragma once
// One scenario computed under several orders without waiting, each a record of
// its own, for the comparison of the orders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scenario/copy_plan.h"
#include "core/scenario/messages.h"
#include "core/scenario/order_name.h"
#include "core/scenario/process_fault.h"
#include "core/scenario/standby_kind.h"
#include "core/story/run_record.h"

namespace qvaro {

// One order's run: its name and record (with the scenario in its info).
struct ComparedRun {
    std::string order;
    RunRecord record;
};

struct ComparePlan {
    std::uint64_t seed = 0;
    int users = 3;
    std::vector<std::vector<CopyPlan>> copies;  // what the scenario fixed, by line - 1
    std::vector<OrderName> orders;
    bool recover = false;                       // on the sequencer's row, the only order with it
    std::int64_t resendAfter = 14'000'000'000;  // run-time nanoseconds
    std::vector<ProcessFault> faults{};         // the same crashes under every order
    std::optional<StandbyKind> standby{};       // on the sequencer's row, the only order with one
};

// One record per order, in the plan's order; `info` describes the scenario.
std::vector<ComparedRun> compareOrders(const std::vector<MessagesQueue>& messages,
                                       const ComparePlan& plan, const RunInfo& info);

}  // namespace qvaro
