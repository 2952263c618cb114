/*
 * Converts between wall time and run time at the playback speed, adds up scenario pauses into
 * hand-over instants and words the two kinds of time stamp. Sums that would overflow stop at
 * EndOfTime.
 */
#include "simulation/run_time.h"

#include <algorithm>
#include <cmath>

#include "console/format.h"

namespace qvaro {

namespace {
std::int64_t saturated(double value) {
    if (!(value < 9.2e18)) return EndOfTime;
    if (value < -9.2e18) return -EndOfTime;
    return static_cast<std::int64_t>(std::llround(value));
}
}  // namespace

std::int64_t RunTime::now() const {
    // Speed 1 stays in integers, since a double holds whole nanoseconds exactly only up to 2^53,
    // about 104 days.
    if (speed == 1) return clock.nowNanos() - startWall;
    return saturated(static_cast<double>(clock.nowNanos() - startWall) * speed);
}

std::int64_t RunTime::wallSpan(std::int64_t runNanos) const {
    if (speed == 1) return runNanos;
    return saturated(static_cast<double>(runNanos) / speed);
}

std::int64_t RunTime::wallAt(std::int64_t runInstant) const {
    const std::int64_t span = wallSpan(runInstant);
    // At speed 2, run instant 10 s is shown 5 s after startWall.
    return span > EndOfTime - startWall ? EndOfTime : startWall + span;
}

std::vector<std::int64_t> handoverInstants(const std::vector<std::int64_t>& pauses) {
    std::vector<std::int64_t> instants;
    instants.reserve(pauses.size());
    std::int64_t at = 0;
    for (const std::int64_t pause : pauses) {
        // Pauses of 0, 2, -1 and 3 s give the instants 0, 2, 2 and 5 s, so instants never go
        // backwards.
        if (pause > 0) at = pause > EndOfTime - at ? EndOfTime : at + pause;
        instants.push_back(at);
    }
    return instants;
}

}  // namespace qvaro

namespace qvaro {

std::string wallClockStamp(std::int64_t seconds) { return "Timestamp " + std::to_string(seconds); }

std::string runTimeStamp(std::int64_t at, int decimals) {
    return "at " + runTimeSeconds(at, decimals) + " s";
}

}  // namespace qvaro
