#pragma once
// Run records made by hand for the page's tests: a story told as the order in
// which each user receives the copies, and what each user holds at any step.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro::test {

// The record of a run of `messages` (type and word; one second apart) whose
// user u receives the copies in the order arrivals[u - 1] (a permutation of 1..M),
// in board order, with the lines as the board writes them.
RunRecord recordFromArrivalOrders(const std::vector<ScenarioRow>& messages,
                                  const std::vector<std::vector<std::uint64_t>>& arrivals);

// The same, with each copy's arrival instant given: arrival[u - 1][k - 1] in ns.
RunRecord recordFromArrivalInstants(const std::vector<ScenarioRow>& messages,
                                    const std::vector<std::vector<std::int64_t>>& arrival);

// What a user shows after the first `steps` events of the record.
struct UserAtStep {
    std::vector<std::uint64_t> displayed;
    std::map<std::uint64_t, std::string> buffer;  // seq -> word
};
std::vector<UserAtStep> usersAfter(const RunRecord& record, std::size_t steps);

}  // namespace qvaro::test
