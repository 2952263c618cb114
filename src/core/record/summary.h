#pragma once
// The short summary printed after the final board: per user copies received, held back,
// how long they were held back and the largest buffer (with recovery, how long the user
// waited for a gap); the run; and the verdicts on agreement and progress.

#include <cstdint>
#include <string>
#include <vector>

#include "core/story/line_kind.h"
#include "core/story/run_record.h"

namespace qvaro {

// What one user went through, counted from the record.
struct UserTally {
    int user = 0;
    int received = 0;  // copies that came over a link: displayed at once or held back
    int heldBack = 0;
    // Nanoseconds a held-back copy spent in the buffer, the longest: from its arrival to
    // its display, or to the end of the run for a copy never displayed (then stillHeld).
    std::int64_t longestHeldBack = 0;
    bool stillHeld = false;
    int largestBuffer = 0;  // most copies held at one time
    // Nanoseconds from the moment the user knew a message was missing (it held a later
    // copy back or was told a larger last number) to that message's display, the
    // longest; a gap still open at the end counts to the end (then gapStillOpen).
    std::int64_t longestGapWait = 0;
    bool gapStillOpen = false;
    int lost = 0;
    int requests = 0;    // resend requests sent
    int duplicates = 0;  // copies ignored as already displayed or held
    // Crashes: nanoseconds down (a user still down at the end counts to the
    // end), and what reached the user while it was down.
    std::int64_t down = 0;
    int lostWhileDown = 0;
};

// One tally per user, 1 .. max(info.users, highest user task in the record). The end
// of the run is the instant of its last event.
std::vector<UserTally> tallyUsers(const RunRecord& record);

// Seconds with one decimal, rounded half away from zero: 1'250'000'000 -> "1.3".
std::string tenthsOfSeconds(std::int64_t nanos);

// One piece of the summary: the table, the run's line or a verdict, and whether
// it says that something held or went wrong.
struct SummaryLine {
    LineKind kind = LineKind::Info;
    std::string text;  // the table's rows are separated by line feeds
};

// The summary's pieces in order: the table of users, the run, the verdicts on
// agreement, progress, each sender's order and causal order, and the replies not
// sent when there were any.
std::vector<SummaryLine> summaryLines(const RunRecord& record);

}  // namespace qvaro
