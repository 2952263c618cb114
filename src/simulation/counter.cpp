/*
 * Counts outstanding completions under a mutex and wakes waiters once none are left.
 */
#include "simulation/counter.h"

namespace qvaro {

void CompletionCounter::raise(std::int64_t k) {
    std::lock_guard lock(mutex_);
    count_ += k;
    if (count_ <= 0) zero_.notify_all();
}

void CompletionCounter::lower() {
    std::lock_guard lock(mutex_);
    --count_;
    if (count_ <= 0) zero_.notify_all();
}

void CompletionCounter::wait() {
    std::unique_lock lock(mutex_);
    // Passes at once while the count is still zero, so raise must come before wait.
    zero_.wait(lock, [&] { return count_ <= 0; });
}

std::int64_t CompletionCounter::count() {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace qvaro
