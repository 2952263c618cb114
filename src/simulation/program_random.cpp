/*
 * Guards one program-wide generator with a mutex, so that concurrent calls cannot corrupt its
 * state.
 */
#include "simulation/program_random.h"

#include <mutex>

namespace qvaro {

namespace {

class LockedRandom final : public Random {
public:
    void reseed(std::uint64_t seed) override {
        std::lock_guard lock(mutex_);
        generator_.reseed(seed);
    }
    std::uint64_t below(std::uint64_t bound) override {
        // The lock covers this draw alone: another task may reseed between a caller's reseed and
        // its draw.
        std::lock_guard lock(mutex_);
        return generator_.below(bound);
    }

private:
    std::mutex mutex_;
    SplitMixRandom generator_;
};

}  // namespace

Random& programRandom() {
    static LockedRandom generator;
    return generator;
}

}  // namespace qvaro
