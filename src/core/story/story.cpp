#include "core/story/story.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/story/run_time.h"
#include "core/text/format.h"

namespace qvaro {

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
    sent_.assign(messages.size(), false);
    numbers_.assign(messages.size(), 0);
    over_ = messages.empty();
}

void Story::push(Step step) {
    step.order = queued_++;
    if (step.kind == Kind::Quiet) ++quietQueued_;
    if (step.kind == Kind::Send) ++repliesQueued_;
    queue_.push(step);
}

void Story::push(Step step, Outgoing parcel) {
    if (freeParcels_.empty()) {
        step.parcel = parcels_.size();
        parcels_.push_back(std::move(parcel));
    } else {
        step.parcel = freeParcels_.back();
        freeParcels_.pop_back();
        parcels_[step.parcel] = std::move(parcel);
    }
    push(step);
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

bool Story::endsNow() const {
    if (sendIsNext()) return false;
    if (queue_.empty()) return true;
    // Only the sequencer's quiet spells are left, telling what every user knows,
    // and no message is still to be sent.
    return nextSend_ >= timed_.size() && repliesQueued_ == 0 && quietQueued_ == queue_.size() &&
           order_->settled();
}

bool Story::complete() const {
    return nextSend_ >= timed_.size() && repliesQueued_ == 0 &&
           displays_ >= sentCount_ * static_cast<std::uint64_t>(plan_.users);
}

std::int64_t Story::nextInstant() const {
    if (endsNow()) return lastAt_;
    if (sendIsNext()) return sendsAt_[timed_[nextSend_]];
    return queue_.top().at;
}

std::vector<BoardLine> Story::step(std::int64_t wallSeconds) {
    std::vector<BoardLine> lines;
    step(wallSeconds, lines);
    return lines;
}

void Story::step(std::int64_t wallSeconds, std::vector<BoardLine>& lines) {
    if (over_) return;
    const std::int64_t next = nextInstant();
    const std::int64_t stampOf = plan_.runTimeDecimals > 0 ? next : wallSeconds;
    if (!stamped_ || stampOf != stampOf_) {
        stamp_ = plan_.runTimeDecimals > 0 ? runTimeStamp(next, plan_.runTimeDecimals)
                                           : wallClockStamp(wallSeconds);
        stampOf_ = stampOf;
        stamped_ = true;
    }
    const std::string_view stamp = stamp_;
    if (!begun_) {
        begun_ = true;
        follow(order_->begin(OrderInput{stamp, next}), next, lines);
    }
    if (endsNow()) {
        finish(stamp, lines);
        return;
    }
    if (sendIsNext()) {
        const Step step = sendStep(timed_[nextSend_++]);
        take(step, stamp, lines);
    } else {
        const Step step = queue_.top();
        queue_.pop();
        if (step.kind == Kind::Quiet) --quietQueued_;
        if (step.kind == Kind::Send) --repliesQueued_;
        take(step, stamp, lines);
    }
    if (complete()) over_ = true;
}

void Story::finish(std::string_view stamp, std::vector<BoardLine>& lines) {
    for (BoardLine& line : order_->end(OrderInput{stamp, lastAt_}).lines)
        lines.push_back(std::move(line));
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (sent_[i]) continue;
        const MessagesQueue& entry = messages_[i];
        const std::uint64_t answered = entry.replyTo;
        // What its sender never displayed: the number the sequencer gave it, or
        // under the other orders its line; nothing when it was never sent either.
        std::uint64_t shown = 0;
        if (answered >= 1 && answered <= sent_.size() && sent_[answered - 1]) {
            shown = plan_.order == OrderName::Sequencer ? numbers_[answered - 1] : answered;
        }
        const IncomingMessage& message = entry.incomingMessage;
        RunEvent event{userTask(entry.sender), EventKind::NotSent, entry.sender, shown, 0,
                       message.messageType,    message.message,    lastAt_,      {}};
        event.line = i + 1;
        std::string text = shown != 0
                               ? formatText("NOT SENT, never displayed message %d, Type %s, %s",
                                            {shown, message.messageType, message.message})
                               : formatText("NOT SENT, answers a message never sent, Type %s, %s",
                                            {message.messageType, message.message});
        lines.push_back(BoardLine{senderSection(entry.sender), LineKind::Info, std::move(text),
                                  std::move(event)});
    }
    over_ = true;
}

void Story::take(const Step& step, std::string_view stamp, std::vector<BoardLine>& lines) {
    lastAt_ = step.at;
    const OrderInput input{stamp, step.at};
    if (step.kind == Kind::Send) {
        sent_[step.key - 1] = true;
        ++sentCount_;
        follow(order_->send(messages_[step.key - 1], step.key, input), step.at, lines);
    } else {
        Effects effects = order_->arrive(parcels_[step.parcel], input);
        freeParcels_.push_back(step.parcel);
        follow(std::move(effects), step.at, lines);
    }
}

void Story::follow(Effects effects, std::int64_t at, std::vector<BoardLine>& lines) {
    displays_ += static_cast<std::uint64_t>(std::max(0, effects.displayed));
    for (const BoardLine& line : effects.lines) {
        const std::uint64_t numbered = line.event.line;
        if (line.event.kind == EventKind::Sequenced && numbered >= 1 && numbered <= numbers_.size())
            numbers_[numbered - 1] = line.event.seq;
        if (!replies_.empty() && isDisplayEvent(line.event.kind)) {
            const auto [first, last] =
                replies_.equal_range({line.event.line, userOfTask(line.event.task)});
            for (auto reply = first; reply != last; ++reply) {
                Step send;
                send.at =
                    later(at, std::max<std::int64_t>(0, messages_[reply->second - 1].waitDuration));
                send.kind = Kind::Send;
                send.key = reply->second;
                push(send);
            }
        }
    }
    if (lines.empty()) {
        lines.swap(effects.lines);
    } else {
        for (BoardLine& line : effects.lines) lines.push_back(std::move(line));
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
                if (plan_.order != OrderName::Sequencer) step.key = out.message.line;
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
            case Outgoing::Kind::Quiet:
                step.at = later(at, plan_.resendAfter);
                step.kind = Kind::Quiet;
                break;
        }
        out.message.arrivesAt = step.at;
        push(step, std::move(out));
    }
}

namespace {

// Tells the whole story, handing each step's lines to `keep`.
template <typename Keep>
void tellStory(const std::vector<MessagesQueue>& messages, const StoryPlan& plan,
               std::int64_t startSeconds, Keep keep) {
    Story story(messages, plan);
    std::vector<BoardLine> lines;
    while (!story.over()) {
        const std::int64_t stamp = startSeconds + story.nextInstant() / NanosPerSecond;
        lines.clear();
        story.step(stamp, lines);
        for (BoardLine& line : lines) keep(line);
    }
}

std::vector<RunEvent> storyEvents(const std::vector<MessagesQueue>& messages, const StoryPlan& plan,
                                  std::int64_t startSeconds, std::size_t expected) {
    std::vector<RunEvent> events;
    events.reserve(expected);
    tellStory(messages, plan, startSeconds, [&events](BoardLine& line) {
        line.event.text = std::move(line.text);
        events.push_back(std::move(line.event));
    });
    return events;
}

// The instants of the story's lines, told without run time.
std::vector<std::int64_t> storyInstants(const std::vector<MessagesQueue>& messages,
                                        const StoryPlan& plan) {
    StoryPlan plain = plan;
    plain.runTimeDecimals = 0;
    std::vector<std::int64_t> instants;
    tellStory(messages, plain, 0,
              [&instants](const BoardLine& line) { instants.push_back(line.event.instant); });
    return instants;
}

}  // namespace

std::vector<RunEvent> computeStory(const std::vector<MessagesQueue>& messages,
                                   const StoryPlan& plan, std::int64_t startSeconds) {
    return storyEvents(messages, plan, startSeconds, 0);
}

}  // namespace qvaro

namespace qvaro {

int storyDecimals(const std::vector<MessagesQueue>& messages, const StoryPlan& plan) {
    return runTimeDecimals(storyInstants(messages, plan));
}

std::vector<RunEvent> computeRunTimeStory(const std::vector<MessagesQueue>& messages,
                                          StoryPlan plan) {
    // Every instant is a sum of pauses, whole seconds and resend timeouts, so
    // their decimals are the most it can need; the story is told with those, and
    // only when its instants need fewer is it told again with the fewer.
    std::vector<std::int64_t> parts;
    parts.reserve(messages.size() + 1);
    for (const MessagesQueue& entry : messages)
        parts.push_back(std::max<std::int64_t>(entry.waitDuration, 0));
    parts.push_back(std::max<std::int64_t>(plan.resendAfter, 0));
    plan.runTimeDecimals = runTimeDecimals(parts);
    // About as many lines as a story without losses tells.
    const std::size_t users = static_cast<std::size_t>(std::clamp(plan.users, 1, MaxUserCount));
    std::vector<RunEvent> events =
        storyEvents(messages, plan, 0, messages.size() * (3 * users + 2));
    std::vector<std::int64_t> instants;
    instants.reserve(events.size());
    for (const RunEvent& event : events) instants.push_back(event.instant);
    const int decimals = runTimeDecimals(instants);
    if (decimals == plan.runTimeDecimals) return events;
    // The same steps again, so as many lines.
    plan.runTimeDecimals = decimals;
    return storyEvents(messages, plan, 0, events.size());
}

}  // namespace qvaro
