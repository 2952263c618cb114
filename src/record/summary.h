#pragma once
// The short summary printed after the final board: per user copies received, held back,
// longest wait and largest buffer; the run; and whether every user showed the same order.

#include <cstdint>
#include <string>
#include <vector>

#include "record/run_record.h"

namespace qvaro {

// What one user went through, counted from the record.
struct UserTally {
    int user = 0;
    int received = 0;  // copies that arrived: displayed at once or held back
    int heldBack = 0;
    std::int64_t longestWait = 0;  // nanoseconds from arrival to display, over held-back copies
    int largestBuffer = 0;         // most copies held at one time
    int lost = 0;
    int requests = 0;                      // resend requests sent
    int duplicates = 0;                    // copies ignored as already displayed or held
    std::vector<std::uint64_t> displayed;  // seqs in display order
};

// One tally per user, 1 .. max(info.users, highest user task in the record).
std::vector<UserTally> tallyUsers(const RunRecord& record);

// Seconds with one decimal, rounded half away from zero: 1'250'000'000 -> "1.3".
std::string tenthsOfSeconds(std::int64_t nanos);

// The summary, each line centred for the console width and ended by a line feed;
// coloured with the label presets, plain text when colour is off.
std::string renderSummary(const RunRecord& record, int consoleWidth);

}  // namespace qvaro
