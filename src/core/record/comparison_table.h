#pragma once
// One scenario run under several orders of delivery, side by side: for each
// order whether the users agreed and completed, what travelled, how long a
// message took from its sending to a display, and, for short runs, the order
// in which each user displayed the messages.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/story/comparison_runs.h"
#include "core/story/run_record.h"

namespace qvaro {

// What the table says of one run.
struct ComparedRow {
    std::string order;
    bool agreement = true;
    bool progress = true;
    bool senderOrder = true;     // each sender's messages displayed in the order sent
    bool causalOrder = true;     // no message displayed before one it depends on
    std::uint64_t copies = 0;    // messages on the network: uplinks, copies and resends
    std::uint64_t control = 0;   // proposals, final priorities, requests and announcements
    std::int64_t meanNanos = 0;  // from a message's sending to a display, over all displays
    std::int64_t worstNanos = 0;
    std::uint64_t displays = 0;  // over which the mean and the worst were taken
    // The lines each user displayed, in display order: [u - 1] for User u.
    std::vector<std::vector<std::uint64_t>> displayed;
    // In a run with crashes whose progress stopped: who stopped and why, as the
    // progress verdict says it ("User 3 after 0 of 3 messages, down since 1.0 s").
    std::string stoppedBy;
};

ComparedRow compareRow(const ComparedRun& run);

// Runs of up to this many messages also show the display orders.
inline constexpr std::size_t MaxMessagesWithOrders = 20;

// The table's column heads, from the order's name to the worst delay.
const std::array<std::string_view, 9>& comparisonHeads();

// The key to the table: the heads of one or two columns, and what they say.
struct ColumnKey {
    std::string_view heads;  // "Copies and Control"
    std::string_view meaning;
};
const std::array<ColumnKey, 5>& comparisonKey();

// The table as plain lines, each ending with a line feed, not yet centred.
std::string comparisonTable(const std::vector<ComparedRow>& rows, std::size_t messages);

// What the rows say of the scenario, in a few sentences a student reads under the
// table: which orders agreed, which kept each sender's order and the causal order,
// what each cost on the network and in delay, and under which progress stopped.
// Empty for no rows.
std::string comparisonSummary(const std::vector<ComparedRow>& rows);

}  // namespace qvaro
