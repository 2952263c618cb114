/*
 * Works out a run without threads or sleeping: step() takes the earliest event, hands it to
 * order_, and follow() turns the effects into board lines and further queued steps. Timed sends
 * come from timed_ in message order, while replies, copies, requests and timers wait in queue_;
 * sendIsNext() picks between the two. A caller repeats nextInstant() and step() until the story is
 * over, which comes when displaysLeft_ reaches zero or nothing is left to happen. computeStory()
 * does this in one go and collects the events.
 */
#include "simulation/story/story.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "simulation/run_time.h"

namespace qvaro {

// Ties at one instant fall to kind, then key, user and attempt, and last to the order of queueing,
// so equal instants give the same sequence on every run.
bool Story::Step::operator>(const Step& other) const {
    return std::tie(at, kind, key, user, attempt, order) >
           std::tie(other.at, other.kind, other.key, other.user, other.attempt, other.order);
}

Story::Story(const std::vector<MessagesQueue>& messages, StoryPlan plan)
    : messages_(messages), plan_(std::move(plan)) {
    plan_.users = std::clamp(plan_.users, 1, MaxUserCount);
    order_ = makeOrder(
        plan_.order,
        OrderSetup{plan_.users, static_cast<std::uint64_t>(messages.size()), plan_.recover});
    // A reply's pause runs from the display it answers, so it leaves the others'
    // instants alone.
    std::vector<std::int64_t> pauses;
    pauses.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const MessagesQueue& entry = messages[i];
        const bool reply = entry.replyTo >= 1 && entry.replyTo <= i && entry.sender >= 1;
        pauses.push_back(reply ? 0 : entry.waitDuration);
        if (reply) {
            replies_.emplace(std::make_pair(entry.replyTo, entry.sender), i + 1);
        } else {
            timed_.push_back(i);
        }
    }
    sendsAt_ = handoverInstants(pauses);
    // One display per message and user: 3 messages for 4 users leave 12 to come.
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
    if (nextSend_ >= timed_.size()) return false;
    if (queue_.empty()) return true;
    // A send goes before any step queued at its instant of a later kind, and
    // sends of different lines never tie, so the order field does not matter.
    return !(sendStep(timed_[nextSend_]) > queue_.top());
}

// Once nothing is left, the last instant is returned, so a caller need not wait before the closing
// step.
std::int64_t Story::nextInstant() const {
    if (sendIsNext()) return sendsAt_[timed_[nextSend_]];
    if (!queue_.empty()) return queue_.top().at;
    return lastAt_;
}

std::vector<BoardLine> Story::step(std::int64_t stamp) {
    std::vector<BoardLine> lines;
    if (over_) return lines;
    if (!begun_) {
        begun_ = true;
        // The opening effects are followed before the choice below, since they may queue a step
        // that is due first.
        follow(order_->begin(OrderInput{stamp, nextInstant()}), nextInstant(), lines);
    }
    if (sendIsNext()) {
        const Step step = sendStep(timed_[nextSend_++]);
        take(step, stamp, lines);
    } else if (!queue_.empty()) {
        const Step step = queue_.top();
        queue_.pop();
        take(step, stamp, lines);
    } else {
        // Nothing more can happen: the users still waiting say what for.
        for (BoardLine& line : order_->end(OrderInput{stamp, lastAt_}).lines)
            lines.push_back(std::move(line));
        over_ = true;
        return lines;
    }
    // Steps still queued, such as timers, no longer matter once every display has been made.
    if (displaysLeft_ == 0) over_ = true;
    return lines;
}

void Story::take(const Step& step, std::int64_t stamp, std::vector<BoardLine>& lines) {
    lastAt_ = step.at;
    const OrderInput input{stamp, step.at};
    if (step.kind == Kind::Send) {
        follow(order_->send(messages_[step.key - 1], step.key, input), step.at, lines);
    } else {
        follow(order_->arrive(step.parcel, input), step.at, lines);
    }
}

void Story::follow(Effects effects, std::int64_t at, std::vector<BoardLine>& lines) {
    // The minimum keeps the unsigned count from wrapping below zero.
    displaysLeft_ -=
        std::min<std::uint64_t>(displaysLeft_, static_cast<std::uint64_t>(effects.displayed));
    for (BoardLine& line : effects.lines) {
        if (!replies_.empty() && isDisplayEvent(line.event.kind)) {
            // Replies wait under the line they answer and the user who sends them, so only that
            // user's own display starts them. A display at 5 s with a wait of 2 s sends the reply
            // at 7 s, and a negative wait counts as 0.
            const auto [first, last] =
                replies_.equal_range({line.event.line, userOfTask(line.event.task)});
            for (auto reply = first; reply != last; ++reply) {
                Step send;
                send.at =
                    later(at, std::max<std::int64_t>(0, messages_[reply->second - 1].waitDuration));
                send.kind = Kind::Send;
                send.key = reply->second;
                push(std::move(send));
            }
        }
        lines.push_back(std::move(line));
    }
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
                // A lost copy is still queued, so the loss reaches order_ at the instant the copy
                // would have arrived.
                if (fate.lost) out.message.kind = CopyKind::Lost;
                break;
            }
            case Outgoing::Kind::Announcement:
                step.at = announcementArrival(plan_, out.message.seq, out.user, at);
                step.kind = Kind::Announcement;
                break;
            case Outgoing::Kind::Request:
                step.at =
                    requestArrival(plan_, out.message.line, out.user, out.message.attempt, at);
                step.kind = Kind::Request;
                break;
            case Outgoing::Kind::Timer:
                step.at = later(at, plan_.resendAfter);
                step.kind = Kind::Timer;
                step.attempt = 0;
                break;
            case Outgoing::Kind::Uplink: {
                const std::uint64_t line = out.message.line;
                // A line number outside the messages gets -1 instead of an out-of-range read.
                const int extra =
                    line >= 1 && line <= messages_.size() ? messages_[line - 1].uplinkExtra : -1;
                step.at = uplinkArrival(plan_, line, out.user, out.message.messageType, extra, at);
                step.kind = Kind::Uplink;
                step.key = line;
                break;
            }
            case Outgoing::Kind::Proposal:
                step.at = proposalArrival(plan_, out.message.line, out.user, at);
                step.kind = Kind::Proposal;
                step.key = out.message.line;
                break;
            case Outgoing::Kind::Final:
                step.at = finalArrival(plan_, out.message.line, out.user, at);
                step.kind = Kind::Final;
                step.key = out.message.line;
                break;
        }
        // Set before the move, so the parcel carries its own arrival instant to arrive().
        out.message.arrivesAt = step.at;
        step.parcel = std::move(out);
        push(std::move(step));
    }
}

std::vector<RunEvent> computeStory(const std::vector<MessagesQueue>& messages,
                                   const StoryPlan& plan, std::int64_t startSeconds) {
    std::vector<RunEvent> events;
    Story story(messages, plan);
    while (!story.over()) {
        // Whole seconds only: an instant of 2.7 s stamps startSeconds + 2. The stamp is taken
        // before step(), which moves the story past that instant.
        const std::int64_t stamp = startSeconds + story.nextInstant() / NanosPerSecond;
        for (BoardLine& line : story.step(stamp)) {
            line.event.text = std::move(line.text);
            events.push_back(std::move(line.event));
        }
    }
    return events;
}

}  // namespace qvaro
