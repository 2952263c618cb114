#pragma once
// The wall clock and the sleeper, behind interfaces so tests run without real seconds.

#include <cstdint>

#include "core/text/run_time.h"

namespace qvaro {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock nanoseconds since the Unix epoch.
    virtual std::int64_t nowNanos() = 0;
    // Wall-clock whole seconds since the Unix epoch.
    std::int64_t nowSeconds();
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Sleeps for the given nanoseconds; zero or negative does not sleep.
    virtual void sleepFor(std::int64_t nanos) = 0;
};

Clock& wallClock();
Sleeper& realSleeper();

}  // namespace qvaro
