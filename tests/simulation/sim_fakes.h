#pragma once
// Stand-ins for the clock, the sleeper and the random source of a run, and a way
// to keep objects alive for tasks that never end.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/story/random.h"
#include "simulation/clock.h"

namespace qvaro {

// Tasks of a run wait forever on what they were given; tests hand such objects
// over to this keeper, which never frees them.
template <typename T>
T& keepForever(std::unique_ptr<T> object) {
    static std::mutex* mutex = new std::mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    T& ref = *object;
    std::lock_guard lock(*mutex);
    kept->push_back(std::shared_ptr<T>(std::move(object)));
    return ref;
}

template <typename T, typename... Args>
T& makeForever(Args&&... args) {
    return keepForever(std::make_unique<T>(std::forward<Args>(args)...));
}

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startNanos) : now(startNanos) {}
    std::atomic<std::int64_t> now;
    std::int64_t nowNanos() override { return now.load(); }
};

// Records every requested sleep with the thread that asked; sleeps `scale` real
// nanoseconds per requested second (0: returns at once).
class RecordingSleeper final : public Sleeper {
public:
    explicit RecordingSleeper(std::int64_t scale = 0) : scale_(scale) {}
    struct Sleep {
        std::thread::id thread;
        std::int64_t nanos;
    };
    void sleepFor(std::int64_t nanos) override {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back({std::this_thread::get_id(), nanos});
        }
        if (scale_ > 0 && nanos > 0) {
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(nanos / NanosPerSecond * scale_ +
                                         nanos % NanosPerSecond * scale_ / NanosPerSecond));
        }
    }
    std::vector<Sleep> sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    std::int64_t scale_;
    std::mutex mutex_;
    std::vector<Sleep> sleeps_;
};

// Draws the scripted values in order, then the last one again and again; records
// every seed.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::vector<std::uint64_t> draws) : draws_(std::move(draws)) {}
    void reseed(std::uint64_t seed) override {
        std::lock_guard lock(mutex_);
        seeds_.push_back(seed);
    }
    std::uint64_t below(std::uint64_t bound) override {
        std::lock_guard lock(mutex_);
        bounds_.push_back(bound);
        const std::uint64_t value = draws_.empty() ? 0 : draws_[std::min(next_, draws_.size() - 1)];
        ++next_;
        return value;
    }
    std::vector<std::uint64_t> seeds() {
        std::lock_guard lock(mutex_);
        return seeds_;
    }
    std::vector<std::uint64_t> bounds() {
        std::lock_guard lock(mutex_);
        return bounds_;
    }

private:
    std::mutex mutex_;
    std::vector<std::uint64_t> draws_;
    std::size_t next_ = 0;
    std::vector<std::uint64_t> seeds_;
    std::vector<std::uint64_t> bounds_;
};

}  // namespace qvaro
