/*
 * Sums a scenario's pauses into instants and words times for board lines, sharing no state between
 * calls.
 */
#include "core/text/run_time.h"

#include <algorithm>

#include "core/text/format.h"

namespace qvaro {

std::vector<std::int64_t> handoverInstants(const std::vector<std::int64_t>& pauses) {
    std::vector<std::int64_t> instants;
    instants.reserve(pauses.size());
    std::int64_t at = 0;
    for (const std::int64_t pause : pauses) {
        // Compares with the room left because at + pause could overflow; after reaching EndOfTime,
        // later instants stay there. Pauses 5, -3, 2 give 5, 5, 7.
        if (pause > 0) at = pause > EndOfTime - at ? EndOfTime : at + pause;
        instants.push_back(at);
    }
    return instants;
}

}  // namespace qvaro

namespace qvaro {

std::string wallClockStamp(std::int64_t seconds) { return "Timestamp " + std::to_string(seconds); }

std::string runTimeStamp(std::int64_t at, int decimals) {
    std::string stamp = "at ";
    stamp.append(runTimeSeconds(at, decimals)).append(" s");
    return stamp;
}

}  // namespace qvaro
