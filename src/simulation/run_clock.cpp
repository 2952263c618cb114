/*
 * Converts wall time since startWall to run time by multiplying by speed, and back by dividing,
 * with results too large for 64 bits held at EndOfTime.
 */
#include "simulation/run_clock.h"

#include <cmath>

namespace qvaro {

namespace {
std::int64_t saturated(double value) {
    // Written as a negation so that NaN also ends up here; llround then only sees values within
    // the 64-bit range.
    if (!(value < 9.2e18)) return EndOfTime;
    if (value < -9.2e18) return -EndOfTime;
    return static_cast<std::int64_t>(std::llround(value));
}
}  // namespace

std::int64_t RunTime::now() const {
    if (speed == 1) return clock.nowNanos() - startWall;
    return saturated(static_cast<double>(clock.nowNanos() - startWall) * speed);
}

std::int64_t RunTime::wallSpan(std::int64_t runNanos) const {
    if (speed == 1) return runNanos;
    return saturated(static_cast<double>(runNanos) / speed);
}

std::int64_t RunTime::wallAt(std::int64_t runInstant) const {
    const std::int64_t span = wallSpan(runInstant);
    return span > EndOfTime - startWall ? EndOfTime : startWall + span;
}

}  // namespace qvaro
