/*
 * Keeps the copies for one user in a queue ordered by arrival and has one task hand them over when
 * due. add may be called from other threads; it wakes the task, which then looks again at the
 * earliest copy.
 */
#include "simulation/delivery_scheduler.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace qvaro {

void DeliveryScheduler::add(MulticastMessage copy, std::int64_t arrivesAt) {
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t seq = copy.seq;
        const int attempt = copy.attempt;
        queue_.push(Entry{arrivesAt, seq, attempt, added_++, std::move(copy)});
    }
    changed_.notify_one();
}

std::size_t DeliveryScheduler::pending() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void DeliveryScheduler::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A copy due sooner may come in while this one waits.
        if (!waitUntilShown(lock, changed_, time_, queue_.top().at)) continue;
        MulticastMessage copy = queue_.top().copy;
        queue_.pop();
        // send blocks until a receiver takes the copy, so the lock is released first; otherwise
        // add and pending would block as well.
        lock.unlock();
        out_.send(std::move(copy));
        lock.lock();
    }
}

}  // namespace qvaro
