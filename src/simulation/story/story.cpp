#include "simulation/story/story.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "simulation/run_time.h"
#include "simulation/sender.h"

namespace qvaro {

bool Story::Step::operator>(const Step& other) const {
    return std::tie(at, kind, key, user, attempt, order) >
           std::tie(other.at, other.kind, other.key, other.user, other.attempt, other.order);
}

Story::Story(const std::vector<MessagesQueue>& messages, StoryPlan plan)
    : messages_(messages), plan_(std::move(plan)) {
    plan_.users = std::clamp(plan_.users, 1, MaxUserCount);
    std::vector<std::int64_t> pauses;
    pauses.reserve(messages.size());
    for (const MessagesQueue& entry : messages) pauses.push_back(entry.waitDuration);
    sendsAt_ = handoverInstants(pauses);
    users_.resize(static_cast<std::size_t>(plan_.users));
    displaysLeft_ =
        static_cast<std::uint64_t>(messages.size()) * static_cast<std::uint64_t>(plan_.users);
    over_ = messages.empty();
}

void Story::push(Step step) {
    step.order = queued_++;
    queue_.push(std::move(step));
}

Story::Step Story::sendStep(std::size_t index) const {
    Step step;
    step.at = sendsAt_[index];
    step.kind = Kind::Send;
    step.key = index + 1;
    return step;
}

bool Story::sendIsNext() const {
    if (nextSend_ >= messages_.size()) return false;
    if (queue_.empty()) return true;
    // A send goes before any step queued at its instant of a later kind; the
    // queued steps never include sends, so the order field does not matter.
    return !(sendStep(nextSend_) > queue_.top());
}

std::int64_t Story::nextInstant() const {
    if (sendIsNext()) return sendsAt_[nextSend_];
    if (!queue_.empty()) return queue_.top().at;
    return lastAt_;
}

std::vector<BoardLine> Story::step(std::int64_t stamp) {
    std::vector<BoardLine> lines;
    if (over_) return lines;
    if (sendIsNext()) {
        const Step step = sendStep(nextSend_++);
        take(step, stamp, lines);
    } else if (!queue_.empty()) {
        const Step step = queue_.top();
        queue_.pop();
        take(step, stamp, lines);
    } else {
        // Nothing more can happen: the users still waiting say what for.
        stuck(stamp, lines);
        over_ = true;
        return lines;
    }
    if (displaysLeft_ == 0) over_ = true;
    return lines;
}

void Story::take(const Step& step, std::int64_t stamp, std::vector<BoardLine>& lines) {
    lastAt_ = step.at;
    switch (step.kind) {
        case Kind::Send: {
            const MessagesQueue& entry = messages_[step.key - 1];
            const SendInput input{step.key, stamp, step.at};
            if (entry.sender == 0) {
                lines.push_back(mainHandsOver(entry.incomingMessage, input));
                number(entry.incomingMessage, step.key, 0, step.at, stamp, lines);
            } else {
                lines.push_back(userSends(entry.sender, entry.incomingMessage, input));
                Step uplink;
                uplink.at =
                    uplinkArrival(plan_, step.key, entry.sender, entry.incomingMessage.messageType,
                                  entry.uplinkExtra, step.at);
                uplink.kind = Kind::Uplink;
                uplink.key = step.key;
                uplink.user = entry.sender;
                push(std::move(uplink));
            }
            return;
        }
        case Kind::Uplink: {
            const MessagesQueue& entry = messages_[step.key - 1];
            number(entry.incomingMessage, step.key, entry.sender, step.at, stamp, lines);
            return;
        }
        case Kind::Request: {
            SequencerInput input;
            input.users = plan_.users;
            input.stamp = stamp;
            input.at = step.at;
            follow(sequencerAnswers(sequencer_, step.user, step.key, step.attempt, input), step.at,
                   lines);
            return;
        }
        case Kind::Copy:
        case Kind::Announcement:
        case Kind::Timer: {
            UserState& user = users_[static_cast<std::size_t>(step.user) - 1];
            Effects effects = userReceives(user, step.message,
                                           UserInput{step.user, stamp, step.at, plan_.recover});
            displaysLeft_ -= std::min<std::uint64_t>(displaysLeft_,
                                                     static_cast<std::uint64_t>(effects.displayed));
            follow(std::move(effects), step.at, lines);
            return;
        }
    }
}

void Story::number(const IncomingMessage& message, std::uint64_t line, int sender, std::int64_t at,
                   std::int64_t stamp, std::vector<BoardLine>& lines) {
    SequencerInput input;
    input.users = plan_.users;
    input.stamp = stamp;
    input.at = at;
    input.line = line;
    input.sender = sender;
    input.announceAt = plan_.recover ? static_cast<std::uint64_t>(messages_.size()) : 0;
    follow(sequencerTakes(sequencer_, message, input), at, lines);
}

void Story::follow(Effects effects, std::int64_t at, std::vector<BoardLine>& lines) {
    for (BoardLine& line : effects.lines) lines.push_back(std::move(line));
    for (Outgoing& out : effects.sends) {
        Step step;
        step.key = out.message.seq;
        step.user = out.user;
        step.attempt = out.message.attempt;
        switch (out.kind) {
            case Outgoing::Kind::Copy: {
                const Fate fate = copyFate(plan_, out.message, out.user, at);
                step.at = fate.arrives;
                step.kind = Kind::Copy;
                step.message = std::move(out.message);
                step.message.arrivesAt = fate.arrives;
                if (fate.lost) step.message.kind = CopyKind::Lost;
                break;
            }
            case Outgoing::Kind::Announcement:
                step.at = announcementArrival(plan_, out.message.seq, out.user, at);
                step.kind = Kind::Announcement;
                step.message = std::move(out.message);
                step.message.kind = CopyKind::LastSeq;
                break;
            case Outgoing::Kind::Request: {
                const std::uint64_t seq = out.message.seq;
                const std::uint64_t line =
                    seq >= 1 && seq <= sequencer_.kept.size() ? sequencer_.kept[seq - 1].line : seq;
                step.at = requestArrival(plan_, line, out.user, out.message.attempt, at);
                step.kind = Kind::Request;
                break;
            }
            case Outgoing::Kind::Timer:
                step.at = later(at, plan_.resendAfter);
                step.kind = Kind::Timer;
                step.attempt = 0;
                step.message = MulticastMessage{out.message.seq, "", ""};
                step.message.kind = CopyKind::ResendTimeout;
                break;
            case Outgoing::Kind::Uplink:
                continue;  // a sender's message is queued by its send step
        }
        step.message.arrivesAt = step.at;
        push(std::move(step));
    }
}

void Story::stuck(std::int64_t stamp, std::vector<BoardLine>& lines) {
    MulticastMessage question{static_cast<std::uint64_t>(messages_.size()), "", ""};
    question.kind = CopyKind::StuckCheck;
    for (int user = 1; user <= plan_.users; ++user) {
        Effects effects = userReceives(users_[static_cast<std::size_t>(user) - 1], question,
                                       UserInput{user, stamp, lastAt_, false});
        for (BoardLine& line : effects.lines) lines.push_back(std::move(line));
    }
}

std::vector<RunEvent> computeStory(const std::vector<MessagesQueue>& messages,
                                   const StoryPlan& plan, std::int64_t startSeconds) {
    std::vector<RunEvent> events;
    Story story(messages, plan);
    while (!story.over()) {
        const std::int64_t stamp = startSeconds + story.nextInstant() / NanosPerSecond;
        for (BoardLine& line : story.step(stamp)) {
            line.event.text = std::move(line.text);
            events.push_back(std::move(line.event));
        }
    }
    return events;
}

}  // namespace qvaro
