#pragma once
// Run time: the scenario's own clock, in nanoseconds since the run began. A
// seeded run is scheduled in it and the wall clock only paces the showing; an
// unseeded run measures it as wall time multiplied by the playback speed.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "simulation/clock.h"

namespace qvaro {

inline constexpr std::int64_t EndOfTime = std::numeric_limits<std::int64_t>::max();

struct RunTime {
    Clock& clock;
    std::int64_t startWall = 0;  // wall-clock nanoseconds when the run began
    double speed = 1;
    // The run-time instant of every hand-over in a scheduled run, message k at
    // k - 1; empty when instants are measured.
    std::vector<std::int64_t> handovers;

    bool scheduled() const { return !handovers.empty(); }
    // Measured run time now.
    std::int64_t now() const;
    // The wall-clock instant at which a run-time instant is shown.
    std::int64_t wallAt(std::int64_t runInstant) const;
    // Run-time nanoseconds as wall-clock nanoseconds at this speed.
    std::int64_t wallSpan(std::int64_t runNanos) const;
    // The run-time instant of hand-over number seq (from 1): scheduled or measured.
    std::int64_t handover(std::uint64_t seq) const;
};

// Waits on `changed` (whose mutex `lock` holds) until the wall clock reaches the
// showing instant of run-time instant `at`, or a change wakes it, or at most a
// second has passed (which also follows a wall clock that was set). True when
// the instant is due now; false when the caller should look again.
bool waitUntilShown(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                    const RunTime& time, std::int64_t at);

// The instants of the hand-overs of a scenario whose pauses are these, run from
// 0: each the sum of the pauses so far, a negative pause counting as none.
std::vector<std::int64_t> handoverInstants(const std::vector<std::int64_t>& pauses);

}  // namespace qvaro
