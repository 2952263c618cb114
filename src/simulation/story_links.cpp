/*
 * Carries a seeded run's traffic by turning hand-overs, copies, announcements, requests and
 * timeouts into steps of story_, which releases them by instant. Steps for a user go through
 * toUser() into that user's channel, and handled() reports them finished; a hand-over is finished
 * by sequenced(), and a request once its answer returns. That way what one step causes is queued
 * before the next is released. mutex_ guards the due hand-overs, the stuck answers and the kept
 * messages.
 */
#include "simulation/story_links.h"

#include <thread>

namespace qvaro {

namespace {

// Stops at EndOfTime. Comparing with the room left, rather than adding first, avoids signed
// overflow for instants from 0 up.
std::int64_t later(std::int64_t at, std::int64_t span) {
    return span > EndOfTime - at ? EndOfTime : at + span;
}

// A link's delay for a request or an announcement: that of a text.
std::int64_t textDelay(std::uint64_t seed, DrawPurpose purpose, std::uint64_t seq, int user,
                       int attempt) {
    return fixedDelay("text") +
           static_cast<std::int64_t>(seededBelow(seed, purpose, seq, user, attempt, 5)) *
               NanosPerSecond;
}

}  // namespace

StoryLinks::StoryLinks(MulticastList multicast, const RunTime& time, StoryPlan plan)
    : multicast_(multicast), time_(time), plan_(std::move(plan)), story_(time) {
    // The task never returns and holds a pointer to story_, so this object must stay alive for as
    // long as the program runs.
    std::thread(&StoryScheduler::run, &story_).detach();
}

void StoryLinks::scheduleHandOvers() {
    for (std::uint64_t seq = 1; seq <= time_.handovers.size(); ++seq) {
        // Release only marks the hand-over due; the step stays open until sequenced(), so the
        // copies sent for it are queued before anything later goes.
        story_.add(Step{time_.handover(seq), StepRank::HandOver, seq, 0, 0,
                        [this, seq] {
                            {
                                std::lock_guard lock(mutex_);
                                handOversDue_ = seq;
                            }
                            changed_.notify_all();
                        },
                        false});
    }
}

void StoryLinks::waitForHandOver(std::uint64_t seq) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return handOversDue_ >= seq; });
}

void StoryLinks::checkStuck(std::uint64_t lastSeq) {
    for (std::size_t i = 0; i < multicast_.size(); ++i) {
        MulticastMessage question{lastSeq, "", ""};
        question.kind = CopyKind::StuckCheck;
        multicast_[i]->send(std::move(question));
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stuckAnswers_ >= static_cast<int>(multicast_.size()); });
}

void StoryLinks::stuckChecked() {
    {
        std::lock_guard lock(mutex_);
        ++stuckAnswers_;
    }
    changed_.notify_all();
}

std::pair<bool, std::int64_t> StoryLinks::fate(const MulticastMessage& copy, int user,
                                               std::int64_t leaves, std::int64_t delay) const {
    // A planned loss hits only the first sending, attempt 0; a resend can be lost only by the
    // random draw.
    bool lost =
        copy.attempt == 0 && plan_.delays.planFor(copy.seq, user).kind == CopyPlan::Kind::Lost;
    if (!lost && plan_.loss > 0) {
        // 53 random bits as a fraction of one.
        const double draw =
            static_cast<double>(
                seededBits(plan_.seed, DrawPurpose::Loss, copy.seq, user, copy.attempt) >> 11) /
            9007199254740992.0;
        // The draw is at least 0 and below 1, so a loss of 1 loses every copy; at 0.25 a draw of
        // 0.2 is lost and one of 0.25 is not.
        lost = draw < plan_.loss;
    }
    return {lost, later(leaves, delay)};
}

void StoryLinks::toUser(int user, MulticastMessage message, StepRank rank) {
    const std::uint64_t seq = message.seq;
    const int attempt = message.attempt;
    const std::int64_t at = message.arrivesAt;
    Channel<MulticastMessage>& channel = *multicast_[static_cast<std::size_t>(user) - 1];
    story_.add(Step{at, rank, seq, user, attempt,
                    [&channel, message = std::move(message)] { channel.send(message); }, false});
}

void StoryLinks::send(int user, MulticastMessage copy) {
    const std::int64_t leaves = time_.handover(copy.seq);
    {
        // Kept before the copy gets its arrival and perhaps the Lost kind, so a resend starts from
        // the message as sent. Number 3 goes into slot 2, growing the vector to 3 if needed.
        std::lock_guard lock(mutex_);
        if (kept_.size() < copy.seq) kept_.resize(copy.seq);
        kept_[copy.seq - 1] = copy;
    }
    const auto [lost, arrives] =
        fate(copy, user, leaves, seededCopyDelay(plan_.delays, plan_.seed, copy, user));
    copy.arrivesAt = arrives;
    if (lost) copy.kind = CopyKind::Lost;
    toUser(user, std::move(copy), StepRank::Copy);
}

void StoryLinks::sequenced(std::uint64_t) { story_.done(); }

void StoryLinks::announceLast(int user, std::uint64_t seq) {
    MulticastMessage announcement{seq, "", ""};
    announcement.kind = CopyKind::LastSeq;
    announcement.arrivesAt = later(
        time_.handover(seq), textDelay(plan_.seed, DrawPurpose::AnnouncementDelay, seq, user, 0));
    toUser(user, std::move(announcement), StepRank::Announcement);
}

void StoryLinks::requestResend(int user, std::uint64_t seq, int attempt, std::int64_t at) {
    const std::int64_t arrives =
        later(at, textDelay(plan_.seed, DrawPurpose::RequestDelay, seq, user, attempt));
    // The answer runs on the story's task and the step ends when it returns, so a resend it makes
    // is queued before the next step.
    story_.add(Step{arrives, StepRank::Request, seq, user, attempt,
                    [this, user, seq, attempt, arrives] {
                        if (answerRequest_) answerRequest_(user, seq, attempt, arrives);
                    },
                    true});
}

void StoryLinks::resend(int user, const MulticastMessage& kept, int attempt, std::int64_t at) {
    MulticastMessage copy = kept;
    // The attempt enters the draws below, so a resend gets its own delay and its own chance of
    // loss.
    copy.attempt = attempt;
    copy.kind = CopyKind::Message;
    const std::int64_t delay =
        fixedDelay(copy.messageType) +
        static_cast<std::int64_t>(
            seededBelow(plan_.seed, DrawPurpose::ResendDelay, copy.seq, user, attempt, 5)) *
            NanosPerSecond;
    const auto [lost, arrives] = fate(copy, user, at, delay);
    copy.arrivesAt = arrives;
    if (lost) copy.kind = CopyKind::Lost;
    toUser(user, std::move(copy), StepRank::Copy);
}

std::optional<MulticastMessage> StoryLinks::kept(std::uint64_t seq) {
    std::lock_guard lock(mutex_);
    if (seq == 0 || seq > kept_.size()) return std::nullopt;
    return kept_[seq - 1];
}

void StoryLinks::startResendTimer(int user, std::uint64_t seq, std::int64_t at) {
    MulticastMessage timeout{seq, "", ""};
    timeout.kind = CopyKind::ResendTimeout;
    timeout.arrivesAt = later(at, plan_.resendAfter);
    toUser(user, std::move(timeout), StepRank::Timer);
}

void StoryLinks::handled(int) { story_.done(); }

}  // namespace qvaro
