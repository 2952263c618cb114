#pragma once
// Run time measured on the wall clock: a run's instants at its speed.

#include <cstdint>

#include "core/text/run_time.h"
#include "simulation/clock.h"

namespace qvaro {

struct RunTime {
    Clock& clock;
    std::int64_t startWall = 0;  // wall-clock nanoseconds when the run began
    double speed = 1;

    // Measured run time now.
    std::int64_t now() const;
    // The wall-clock instant at which a run-time instant is shown.
    std::int64_t wallAt(std::int64_t runInstant) const;
    // Run-time nanoseconds as wall-clock nanoseconds at this speed.
    std::int64_t wallSpan(std::int64_t runNanos) const;
};

}  // namespace qvaro
