/*
 * Releases queued steps one at a time, in order of instant, from the task in run(). After a
 * release, busy_ holds the next step back until the step finishes itself or done() is called.
 * mutex_ guards the shared state, and changed_ wakes run(), waitIdle() and stop() alike.
 */
#include "simulation/story_scheduler.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

namespace qvaro {

bool StoryScheduler::Queued::operator>(const Queued& other) const {
    return std::tie(step.at, step.rank, step.seq, step.user, step.attempt, order) >
           std::tie(other.step.at, other.step.rank, other.step.seq, other.step.user,
                    other.step.attempt, other.order);
}

void StoryScheduler::add(Step step) {
    {
        std::lock_guard lock(mutex_);
        queue_.push(Queued{std::move(step), added_++});
    }
    changed_.notify_all();
}

void StoryScheduler::done() {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    changed_.notify_all();
}

void StoryScheduler::waitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void StoryScheduler::stop() {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
    // Waits for the step under way, so a step's own release must not call this.
    changed_.wait(lock, [&] { return !busy_; });
}

void StoryScheduler::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (busy_ || stopped_ || queue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A step due sooner may come in while this one waits.
        if (!waitUntilShown(lock, changed_, time_, queue_.top().step.at)) continue;
        Step step = queue_.top().step;
        queue_.pop();
        busy_ = true;
        // Unlocked during the release, because it may call add(), and another task may call done()
        // before it returns.
        lock.unlock();
        step.release();
        lock.lock();
        if (step.finishesItself) busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace qvaro
