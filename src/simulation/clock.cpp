/*
 * Implements the clock and sleeper interfaces with the system clock and a real thread sleep, and
 * hands out one shared instance of each.
 */
#include "simulation/clock.h"

#include <chrono>
#include <thread>

namespace qvaro {

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t nowNanos() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class ThreadSleeper final : public Sleeper {
public:
    void sleepFor(std::int64_t nanos) override {
        if (nanos > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
    }
};

}  // namespace

std::int64_t Clock::nowSeconds() {
    // Floor division, so instants before the epoch round down like whole seconds do.
    const std::int64_t ns = nowNanos();
    std::int64_t s = ns / NanosPerSecond;
    // Division truncates toward zero: -1'500'000'000 ns gives -1 with a negative remainder, so it
    // is lowered to -2.
    if (ns % NanosPerSecond < 0) --s;
    return s;
}

Clock& wallClock() {
    // Created on the first call, which the language makes thread-safe.
    static SystemClock clock;
    return clock;
}

Sleeper& realSleeper() {
    static ThreadSleeper sleeper;
    return sleeper;
}

}  // namespace qvaro
