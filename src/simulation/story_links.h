#pragma once
// The links of a seeded run: every copy, loss, resend, request and announcement
// is a step of one story told in run time (see StoryScheduler), with every draw
// a function of the seed and what it is for.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "simulation/delay_plan.h"
#include "simulation/links.h"
#include "simulation/run_time.h"
#include "simulation/story_scheduler.h"

namespace qvaro {

struct StoryPlan {
    std::uint64_t seed = 0;
    DelayPlan delays;      // what the scenario fixed, and the same seed
    double loss = 0;       // probability that any one sending of a copy is lost
    bool recover = false;  // users ask for missing numbers again
    std::int64_t resendAfter = 14 * NanosPerSecond;  // run-time nanoseconds
    std::uint64_t messages = 0;                      // the last number the run will give
};

class StoryLinks final : public Links {
public:
    // Starts the story's task. `answerRequest` is the sequencer's answer to a
    // request (user, seq, attempt, instant), run when the request arrives.
    StoryLinks(MulticastList multicast, const RunTime& time, StoryPlan plan);
    void onRequest(std::function<void(int, std::uint64_t, int, std::int64_t)> answerRequest) {
        answerRequest_ = std::move(answerRequest);
    }

    // The driver: queues every hand-over at its instant, then waits for each.
    void scheduleHandOvers();
    void waitForHandOver(std::uint64_t seq);
    // Returns once nothing more can happen.
    void waitIdle() { story_.waitIdle(); }
    // Ends the story once the run is over: copies, requests and timeouts still
    // on their way are never shown.
    void stop() { story_.stop(); }

    // Asks every user whether it is stuck and returns once all have answered.
    void checkStuck(std::uint64_t lastSeq);
    void stuckChecked() override;

    void send(int user, MulticastMessage copy) override;
    void sequenced(std::uint64_t seq) override;
    bool announcesLast(std::uint64_t seq) const override {
        return plan_.recover && seq == plan_.messages;
    }
    void announceLast(int user, std::uint64_t seq) override;
    void requestResend(int user, std::uint64_t seq, int attempt, std::int64_t at) override;
    void startResendTimer(int user, std::uint64_t seq, std::int64_t at) override;
    void handled(int user) override;

    // The sequencer's answer to a request: sends the kept copy again; returns
    // the instant it left and its attempt.
    void resend(int user, const MulticastMessage& kept, int attempt, std::int64_t at);
    // The message the sequencer numbered seq, as it was sent.
    std::optional<MulticastMessage> kept(std::uint64_t seq);

private:
    // Whether this sending of a copy is lost, and when it arrives.
    std::pair<bool, std::int64_t> fate(const MulticastMessage& copy, int user, std::int64_t leaves,
                                       std::int64_t delay) const;
    void toUser(int user, MulticastMessage message, StepRank rank);

    MulticastList multicast_;
    const RunTime& time_;
    StoryPlan plan_;
    StoryScheduler story_;
    std::function<void(int, std::uint64_t, int, std::int64_t)> answerRequest_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t handOversDue_ = 0;
    int stuckAnswers_ = 0;
    std::vector<MulticastMessage> kept_;  // by seq - 1
};

}  // namespace qvaro
