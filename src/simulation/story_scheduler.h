#pragma once
// A seeded run told in run time, one step at a time. Every timed step (a
// hand-over falling due, a copy or announcement reaching a user, a request
// reaching the sequencer, a user's resend timeout) waits in one queue ordered by
// instant; it is shown when the wall clock reaches the instant, and the next
// step waits until the task that took this one is done with it. Whatever a
// step causes is queued before the next step goes, so the story is the same at
// every speed, however the threads are scheduled.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

#include "simulation/run_time.h"

namespace qvaro {

// Which of two steps at the same instant goes first.
enum class StepRank : std::uint8_t { HandOver, Request, Copy, Announcement, Timer };

struct Step {
    std::int64_t at = 0;  // run-time instant
    StepRank rank = StepRank::Copy;
    std::uint64_t seq = 0;
    int user = 0;
    int attempt = 0;
    // Hands the step to its task. When `finishesItself`, the step is done once
    // release returns; otherwise the task that took it calls done().
    std::function<void()> release;
    bool finishesItself = false;
};

class StoryScheduler {
public:
    explicit StoryScheduler(const RunTime& time) : time_(time) {}
    StoryScheduler(const StoryScheduler&) = delete;
    StoryScheduler& operator=(const StoryScheduler&) = delete;

    void add(Step step);
    // The task that took the current step is done with it. Ignored when no step
    // is waiting for it (a task told something outside the story).
    void done();
    // Returns once no step is queued or under way: nothing more can happen.
    void waitIdle();
    // Ends the story: the step under way is finished, and no other step goes,
    // so nothing more is drawn after the run's final board.
    void stop();

    // The task: releases the steps as they fall due, forever.
    [[noreturn]] void run();

private:
    struct Queued {
        Step step;
        std::uint64_t order;  // the order of adding breaks the last ties
        bool operator>(const Queued& other) const;
    };

    const RunTime& time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Queued, std::vector<Queued>, std::greater<>> queue_;
    std::uint64_t added_ = 0;
    bool busy_ = false;
    bool stopped_ = false;
};

}  // namespace qvaro
