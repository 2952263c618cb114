#pragma once
// The completion counter: raised by the driver, lowered once per displayed
// message, waited on until it reaches zero.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qvaro {

class CompletionCounter {
public:
    // Adds k outstanding completions.
    void raise(std::int64_t k);
    // Marks one completion; wakes the waiter when none are left.
    void lower();
    // Returns once the counter is zero.
    void wait();
    // Completions still outstanding.
    std::int64_t count();

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    std::int64_t count_ = 0;
};

}  // namespace qvaro
