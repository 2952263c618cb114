/*
 * Plays a scenario of messages and process faults as a discrete-event simulation, producing the
 * log lines of each step in order. The constructor fixes the instants of scenario lines and faults
 * in timed_; what tasks send, and replies, go through queue_, with contents held in parcels_.
 * step() picks the earlier of the two sources and hands it to take(), which asks order_ what
 * happens; follow() then turns the resulting Effects into lines and new queued steps. Counters
 * kept beside the queue let endsNow() and complete() decide the end without walking it, so pushing
 * and popping must update them alike. The free functions run a Story to its end.
 */
#include "core/story/story.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/story/down_lines.h"
#include "core/story/priority.h"
#include "core/text/format.h"
#include "core/text/run_time.h"

namespace qvaro {

bool Story::isReply(std::size_t index) const {
    const MessagesQueue& entry = messages_[index];
    return entry.replyTo >= 1 && entry.replyTo <= index && entry.sender >= 1;
}

// push() and step() both use this test to keep watchQueued_ equal to the number of such steps in
// queue_.
bool Story::watches(const Step& step) {
    return step.kind == Kind::Feed || step.kind == Kind::Watch;
}

// std::greater turns priority_queue into a smallest-first queue, so this comparison decides what
// happens first. After the instant comes the numeric value of Kind, which makes the order of that
// enum part of the behaviour: moving a value changes which of two simultaneous steps is taken
// first.
bool Story::Step::operator>(const Step& other) const {
    return std::tie(at, kind, key, user, attempt, order) >
           std::tie(other.at, other.kind, other.key, other.user, other.attempt, other.order);
}

// Keeps a reference to `messages`, so the caller's vector must outlive the story and stay
// unchanged. The plan is the story's own copy.
Story::Story(const std::vector<MessagesQueue>& messages, StoryPlan plan)
    : messages_(messages), plan_(std::move(plan)) {
    // Done before makeOrder and before epochs_ is sized, since both take their size from the user
    // count.
    plan_.users = std::clamp(plan_.users, 1, MaxUserCount);
    order_ = makeOrder(
        plan_.order,
        OrderSetup{plan_.users, static_cast<std::uint64_t>(messages.size()), plan_.recover,
                   plan_.order == OrderName::Sequencer ? plan_.standby : std::nullopt,
                   plan_.resendAfter});
    // A reply's pause runs from the display it answers, so it leaves the others'
    // instants alone. A crash or restart line is timed like a message at its place.
    const std::vector<ProcessFault>& faults = plan_.faults;
    // `pauses` and `order` grow together, one entry per message or fault, so that instants[k]
    // below belongs to order[k].
    std::vector<std::int64_t> pauses;
    pauses.reserve(messages.size() + faults.size());
    // timed_'s entries in the scenario's order, with the replies.
    constexpr std::size_t replyEntry = static_cast<std::size_t>(-1);
    std::vector<std::size_t> order;
    order.reserve(messages.size() + faults.size());
    std::size_t fault = 0;
    for (std::size_t i = 0; i <= messages.size(); ++i) {
        for (; fault < faults.size() && std::min(faults[fault].after, messages.size()) <= i;
             ++fault) {
            pauses.push_back(faults[fault].waitDuration);
            order.push_back(messages.size() + fault);
        }
        // The extra round with i equal to the message count exists for the faults behind the last
        // message.
        if (i == messages.size()) break;
        const MessagesQueue& entry = messages[i];
        const bool reply = isReply(i);
        // The zero keeps a reply's entry in step with the others without delaying the lines after
        // it; its real pause is added in follow().
        pauses.push_back(reply ? 0 : entry.waitDuration);
        if (reply) {
            replies_.emplace(std::make_pair(entry.replyTo, entry.sender), i + 1);
            order.push_back(replyEntry);
        } else {
            order.push_back(i);
        }
    }
    const std::vector<std::int64_t> instants = handoverInstants(pauses);
    sendsAt_.assign(messages.size(), 0);
    faultsAt_.assign(faults.size(), 0);
    std::size_t message = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t entry = order[k];
        if (entry == replyEntry || entry < messages.size()) {
            sendsAt_[message++] = instants[k];
            if (entry != replyEntry) timed_.push_back(entry);
        } else {
            faultsAt_[entry - messages.size()] = instants[k];
            timed_.push_back(entry);
        }
    }
    // At one instant the crash and restart lines go first, in the file's order;
    // then the messages due, scenario lines and replies alike, by line.
    std::stable_sort(timed_.begin(), timed_.end(), [this](std::size_t a, std::size_t b) {
        // Fault is the first value of Kind, which puts faults ahead of sends. The key is left out
        // on purpose: equal entries keep the order they were added in, thanks to the stable sort.
        const Step x = sendStep(a), y = sendStep(b);
        return std::tie(x.at, x.kind) < std::tie(y.at, y.kind);
    });
    sent_.assign(messages.size(), false);
    dropped_.assign(messages.size(), false);
    // Index 0 is the sequencer's and index n is User n's, hence the one extra place.
    epochs_.assign(static_cast<std::size_t>(plan_.users) + 1, 0);
    // Without messages or faults there is no first step, and nextInstant() would have nothing to
    // look at.
    over_ = messages.empty() && faults.empty();
}

// Each counter raised here is lowered in step() when the step leaves the queue. A new kind that
// endsNow() has to recognise needs both halves.
void Story::push(Step step) {
    step.order = queued_++;
    if (step.kind == Kind::Quiet) ++quietQueued_;
    if (step.kind == Kind::Announcement) ++announcementsQueued_;
    if (step.kind == Kind::Send) ++repliesQueued_;
    if (watches(step)) ++watchQueued_;
    queue_.push(step);
}

// Reuses a place that take() has released before growing parcels_, so the vector stays as large as
// the most parcels under way at once. The step carries the index, not a pointer, because growth
// moves the elements.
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

// With 5 messages, index 6 is the second fault: key 1, at faultsAt_[1]. For a message the key is
// its line, index plus 1. Epoch stays 0, which take() ignores for lines that are not replies.
Story::Step Story::sendStep(std::size_t index) const {
    Step step;
    if (index >= messages_.size()) {
        step.at = faultsAt_[index - messages_.size()];
        step.kind = Kind::Fault;
        step.key = index - messages_.size();
        return step;
    }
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

// A true result makes step() call finish() instead of taking the next step, which is what stops
// timers that requeue themselves from running forever.
bool Story::endsNow() const {
    if (sendIsNext()) return false;
    if (queue_.empty()) return true;
    // Only the sequencer's quiet spells are left, telling what every user knows,
    // and no message is still to be sent.
    // After a crash, a user may never complete; then the announcements on their
    // way repeat what every user up knows too.
    // A user's wait for a number it already asked the down sequencer for, and
    // its requests on their way for it, would only ask again and be lost again.
    // While the sequencer is up, it keeps the standby from suspecting it, so the
    // standby's watch only repeats; once it is down, the standby will act.
    const std::size_t repeats = quietQueued_ + (crashed_ ? announcementsQueued_ : 0) + vainQueued_ +
                                (isDown(SequencerProcess) ? 0 : watchQueued_);
    // The counts cover different kinds of step, so none is counted twice: two Quiet and three Feed
    // steps in a queue of five give 5 == 5. One copy more makes it 5 against 6, and the story goes
    // on. Even then the order must report itself settled.
    return nextSend_ >= timed_.size() && repliesQueued_ == 0 && repeats == queue_.size() &&
           order_->settled();
}

// Three messages sent to 4 users need 12 displays. Lines dropped at a down user are not in
// sentCount_ and are not waited for. nextSend_ runs through the faults too, so a crash or restart
// after the last display still gets its step.
bool Story::complete() const {
    return nextSend_ >= timed_.size() && repliesQueued_ == 0 &&
           displays_ >= sentCount_ * static_cast<std::uint64_t>(plan_.users);
}

// The closing lines belong to the last step taken, hence lastAt_. Past the first two tests queue_
// can't be empty, as endsNow() would have returned true, so top() is allowed.
std::int64_t Story::nextInstant() const {
    if (endsNow()) return lastAt_;
    if (sendIsNext()) return sendStep(timed_[nextSend_]).at;
    return queue_.top().at;
}

std::vector<BoardLine> Story::step(std::int64_t wallSeconds) {
    std::vector<BoardLine> lines;
    step(wallSeconds, lines);
    return lines;
}

// `next` is read before anything changes, because it is the instant of the step about to be taken.
// Lines are appended, so the caller clears the vector if it wants this step's alone.
void Story::step(std::int64_t wallSeconds, std::vector<BoardLine>& lines) {
    if (over_) return;
    const std::int64_t next = nextInstant();
    // What the stamp depends on: the exact instant in run time, otherwise the wall-clock second.
    // Steps at 40.1 s and 40.7 s shown in one wall-clock second share a stamp, while in run time
    // each gets its own.
    const std::int64_t stampOf = plan_.runTimeDecimals > 0 ? next : wallSeconds;
    if (!stamped_ || stampOf != stampOf_) {
        stamp_ = plan_.runTimeDecimals > 0 ? runTimeStamp(next, plan_.runTimeDecimals)
                                           : wallClockStamp(wallSeconds);
        stampOf_ = stampOf;
        stamped_ = true;
    }
    // A view into stamp_, valid for the whole step because stamp_ is rewritten only above.
    const std::string_view stamp = stamp_;
    // The order's opening sends must be queued before the tests below, which look at the queue to
    // choose the next step.
    if (!begun_) {
        begun_ = true;
        follow(order_->begin(OrderInput{stamp, next, plan_.boardText}), next, lines);
    }
    if (endsNow()) {
        finish(stamp, lines);
        return;
    }
    if (sendIsNext()) {
        // nextSend_ moves on before take(), so the line can't be taken twice and complete() below
        // sees it as done.
        const Step step = sendStep(timed_[nextSend_++]);
        take(step, stamp, lines);
    } else {
        // Copied, since pop() destroys the element that top() refers to.
        const Step step = queue_.top();
        queue_.pop();
        if (step.kind == Kind::Quiet) --quietQueued_;
        if (step.kind == Kind::Announcement) --announcementsQueued_;
        if (step.kind == Kind::Send) --repliesQueued_;
        if (watches(step)) --watchQueued_;
        // The popped wait is taken out of the counts before take() runs. If take() then finds the
        // request vain, askedInVain() adds the waits still queued and not this one. The number is
        // read from the parcel here because take() gives its place away.
        if (step.kind == Kind::Timer || step.kind == Kind::Request) {
            const std::pair<int, std::uint64_t> wait{step.user, parcels_[step.parcel].message.seq};
            if (--waitsQueued_[wait] == 0) waitsQueued_.erase(wait);
            if (askedInVain_.count(wait) != 0) --vainQueued_;
        }
        take(step, stamp, lines);
    }
    // Tested after every step, so the story ends in the step of the last display, leaving timers
    // and repeats in the queue untaken.
    if (complete()) {
        // Everything sent is displayed, but a reply to a message that was never
        // sent never will be: it is told at the last display.
        tellUnsent(lines);
        over_ = true;
    }
}

// Takes just the lines of the order's ending; nothing is queued any more. Both groups of lines
// carry lastAt_, the users' waits first and the unsent replies after them.
void Story::finish(std::string_view stamp, std::vector<BoardLine>& lines) {
    for (BoardLine& line : order_->end(OrderInput{stamp, lastAt_, plan_.boardText}).lines)
        lines.push_back(std::move(line));
    tellUnsent(lines);
    over_ = true;
}

void Story::tellUnsent(std::vector<BoardLine>& lines) const {
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (sent_[i] || dropped_[i]) continue;
        const MessagesQueue& entry = messages_[i];
        const std::uint64_t answered = entry.replyTo;
        // What its sender never displayed, by line; nothing when it was never sent
        // either (a message lost at the down sequencer was sent).
        std::uint64_t shown = 0;
        if (answered >= 1 && answered <= sent_.size() && sent_[answered - 1]) shown = answered;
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
}

// Sets lastAt_ first, as takeFault() and a later finish() date their lines by it. Faults and sends
// return early: they have no parcel, and their step.parcel must not be used as an index.
void Story::take(const Step& step, std::string_view stamp, std::vector<BoardLine>& lines) {
    lastAt_ = step.at;
    const OrderInput input{stamp, step.at, plan_.boardText};
    if (step.kind == Kind::Fault) {
        takeFault(plan_.faults[step.key], stamp, lines);
        return;
    }
    // The epoch tells a reply's crash even when the user is up again: User 2 displays at 10 s with
    // a 5 s pause, crashes at 12 s and restarts at 13 s. The step was queued with epoch 0, the
    // user now has 1, so at 15 s the reply is dropped. An ordinary line only needs its user to be
    // up at that moment, and Main, sender 0, passes.
    if (step.kind == Kind::Send) {
        const MessagesQueue& entry = messages_[step.key - 1];
        // A user that is down sends nothing, and a crash loses the pause of a
        // reply it was waiting out.
        if (entry.sender >= 1 && (isDown(entry.sender) ||
                                  (isReply(step.key - 1) && step.epoch != epochOf(entry.sender)))) {
            // Marks just this line. The replies that hang on it are told by tellUnsent() at the
            // end, while neverSent() lets the order know of them now.
            dropped_[step.key - 1] = true;
            lines.push_back(
                notSentDownLine(entry.sender, step.key, entry.incomingMessage, step.at));
            neverSent(step.key, input, lines);
            return;
        }
        // Adds one display per user to what complete() waits for, and makes tellUnsent() blame a
        // missing display rather than a missing message.
        sent_[step.key - 1] = true;
        ++sentCount_;
        follow(order_->send(entry, step.key, input), step.at, lines);
        return;
    }
    Outgoing& parcel = parcels_[step.parcel];
    const int to = destination(parcel);
    const bool timer =
        step.kind == Kind::Timer || step.kind == Kind::Quiet || step.kind == Kind::Watch;
    // A timer dies with its process; anything else is lost where it arrives,
    // but for a copy the link lost on the way, which the link tells of as ever.
    if ((isDown(to) || (timer && step.epoch != epochOf(to))) &&
        (timer || parcel.message.kind != CopyKind::Lost)) {
        // Timers vanish without a line, since nothing arrived that could be lost.
        if (!timer) lines.push_back(lostAtDown(to, parcel, stamp, step.at));
        // The sequencer never comes back: this user's waits for that number
        // can only end in the same request, lost the same way.
        if (parcel.kind == Outgoing::Kind::Request && to == SequencerProcess) askedInVain(parcel);
        // Each parcel's place is released once, here or after arrive(). Releasing it twice would
        // let two queued steps share one place.
        freeParcels_.push_back(step.parcel);
        return;
    }
    Effects effects = order_->arrive(parcel, input);
    // A standby that does not have the number asked for never will.
    if (parcel.kind == Outgoing::Kind::Request && to == StandbyProcess && effects.lines.empty())
        askedInVain(parcel);
    // Zero is a valid drawn part, so the test is for negative values and not for zero.
    if (parcel.message.drawn >= 0) markDrawn(parcel, effects);
    // `parcel` must not be read from here on: pushes in follow() may fill its place again or move
    // the whole vector.
    freeParcels_.push_back(step.parcel);
    follow(std::move(effects), step.at, lines);
}

// Adds the waits already queued just the first time a pair is seen; follow() counts those queued
// later. If User 2 still has one timer for Seq 3 when its request is lost, vainQueued_ rises by 1,
// and a second call for the same pair changes nothing.
void Story::askedInVain(const Outgoing& request) {
    const std::pair<int, std::uint64_t> wait{request.user, request.message.seq};
    if (askedInVain_.insert(wait).second) {
        const auto queued = waitsQueued_.find(wait);
        if (queued != waitsQueued_.end()) vainQueued_ += queued->second;
    }
}

// Marks the first line that takes the parcel in and stops. One copy can release others held back,
// and their lines must not get this copy's drawn part, so the arriving copy's line has to come
// before theirs.
void Story::markDrawn(const Outgoing& parcel, Effects& effects) {
    const bool uplink = parcel.kind == Outgoing::Kind::Uplink;
    if (!uplink && parcel.kind != Outgoing::Kind::Copy) return;
    for (BoardLine& line : effects.lines) {
        const EventKind kind = line.event.kind;
        const bool receives =
            uplink ? kind == EventKind::Sequenced
                   : kind == EventKind::Displayed || kind == EventKind::HeldBack ||
                         kind == EventKind::DuplicateIgnored || kind == EventKind::CopyLost;
        if (!receives) continue;
        line.event.drawn = parcel.message.drawn;
        return;
    }
}

// When the order refuses the change, no line is logged and no epoch moves. The epoch rises at the
// crash, not at the restart, which is enough to make older timers and replies stale. crashed_
// stays set after a restart, because a user may have missed messages for good. A restart of the
// sequencer is ignored.
void Story::takeFault(const ProcessFault& fault, std::string_view stamp,
                      std::vector<BoardLine>& lines) {
    const int process = fault.process;
    if (fault.kind == ProcessFault::Kind::Crash) {
        if (!order_->goDown(process)) return;
        ++epochs_[static_cast<std::size_t>(process)];
        crashed_ = true;
        lines.push_back(crashedLine(process, stamp, lastAt_));
        return;
    }
    if (process == SequencerProcess || !order_->comeBack(process)) return;
    lines.push_back(restartedLine(process, stamp, lastAt_));
}

void Story::neverSent(std::uint64_t line, const OrderInput& input, std::vector<BoardLine>& lines) {
    follow(order_->notSent(line, input), input.at, lines);
    // Nobody displays it, so nobody answers it.
    for (auto reply = replies_.lower_bound({line, 0});
         reply != replies_.end() && reply->first.first == line; ++reply)
        neverSent(reply->second, input, lines);
}

// take() uses the result both to see whether the receiver is down and to compare epochs; for -1,
// epochOf() gives 0.
int Story::destination(const Outgoing& parcel) const {
    switch (parcel.kind) {
        case Outgoing::Kind::Copy:
        case Outgoing::Kind::Announcement:
        case Outgoing::Kind::Timer:
        case Outgoing::Kind::Final:
            return parcel.user;
        case Outgoing::Kind::Uplink:
        case Outgoing::Kind::Request:
        case Outgoing::Kind::Quiet:
        case Outgoing::Kind::Beat:
            // A user's message or request, or a beat, marked for the standby must not be judged by
            // the old sequencer's state, or it would be lost there.
            if (parcel.toStandby) return StandbyProcess;
            return plan_.order == OrderName::Sequencer ? SequencerProcess : -1;
        case Outgoing::Kind::Feed:
        case Outgoing::Kind::Silence:
        case Outgoing::Kind::Report:
        case Outgoing::Kind::Gathered:
            return StandbyProcess;
        case Outgoing::Kind::Ask:
        case Outgoing::Kind::SentOn:
        case Outgoing::Kind::Void:
            return parcel.user;
        case Outgoing::Kind::Told:
            return parcel.user >= 1 ? parcel.user : -1;
        case Outgoing::Kind::Proposal: {
            const std::uint64_t line = parcel.message.line;
            const int sender =
                line >= 1 && line <= messages_.size() ? messages_[line - 1].sender : 0;
            return sender >= 1 ? sender : -1;
        }
    }
    return -1;
}

// Words the loss by kind of parcel. `lost` keeps the value None for voids, questions for a report
// and news of the new sequencer, which are described by text alone.
BoardLine Story::lostAtDown(int process, const Outgoing& parcel, std::string_view stamp,
                            std::int64_t at) const {
    const MulticastMessage& m = parcel.message;
    const std::uint64_t line = m.line;
    const int sender = line >= 1 && line <= messages_.size() ? messages_[line - 1].sender : 0;
    std::string what;
    const int other = parcel.user;
    Parcel lost = Parcel::None;
    switch (parcel.kind) {
        case Outgoing::Kind::Copy:
            lost = Parcel::Copy;
            // A Seq of 0 means the copy has no sequencer's number, so its line and sender identify
            // it instead.
            what = m.seq != 0 ? formatText("Seq %d, Type %s, %s", {m.seq, m.messageType, m.message})
                              : formatText("Message %d from %s, Type %s, %s",
                                           {line, senderName(sender), m.messageType, m.message});
            break;
        case Outgoing::Kind::Announcement:
            lost = Parcel::Announcement;
            what = formatText("Last Seq %d", {m.seq});
            break;
        case Outgoing::Kind::Final:
            lost = Parcel::Final;
            what = formatText("Final %s, Message %d", {priorityText(parcel.priority), line});
            break;
        case Outgoing::Kind::Proposal:
            lost = Parcel::Proposal;
            what = formatText("Proposal %s from User %d, Message %d",
                              {priorityText(parcel.priority), parcel.user, line});
            break;
        case Outgoing::Kind::Uplink:
            lost = Parcel::Uplink;
            what = formatText("Message from User %d, Type %s, %s",
                              {parcel.user, m.messageType, m.message});
            break;
        case Outgoing::Kind::Request:
            lost = Parcel::Request;
            what = formatText("Request for Seq %d from User %d", {m.seq, parcel.user});
            break;
        case Outgoing::Kind::SentOn:
            lost = Parcel::Copy;
            what = formatText("Seq %d, Type %s, %s, sent on by the standby",
                              {m.seq, m.messageType, m.message});
            break;
        case Outgoing::Kind::Void:
            what = formatText("Void Seq %d from the standby", {m.seq});
            break;
        case Outgoing::Kind::Ask:
            what = "Report asked by the standby";
            break;
        case Outgoing::Kind::Told:
            what = "Told of the new sequencer";
            break;
        case Outgoing::Kind::Timer:
        case Outgoing::Kind::Quiet:
        case Outgoing::Kind::Beat:
        case Outgoing::Kind::Feed:
        case Outgoing::Kind::Silence:
        case Outgoing::Kind::Report:
        case Outgoing::Kind::Gathered:
            break;
    }
    BoardLine said = lostAtDownLine(process, lost, what, other, m, stamp, at);
    said.event.priority = parcel.priority;
    return said;
}

// Works in a fixed order: the lines are read for displays and replies first, then moved to the
// caller, then the sends are queued. The first pass has to come before the move, which empties
// effects.lines.
void Story::follow(Effects effects, std::int64_t at, std::vector<BoardLine>& lines) {
    // Without a standby the order's own count is used and negative values count as 0. With one,
    // the loop below counts from the lines, and adding both would end the story early.
    if (!plan_.standby) displays_ += static_cast<std::uint64_t>(std::max(0, effects.displayed));
    for (const BoardLine& line : effects.lines) {
        // After a takeover a user may display a message a second time, under
        // the standby's number: the story counts each message once per user.
        if (plan_.standby && isDisplayEvent(line.event.kind) &&
            shownOnce_.insert({line.event.task, line.event.line}).second)
            ++displays_;
        if (line.event.kind == EventKind::TakeoverStarted ||
            line.event.kind == EventKind::NewNumbering) {
            // The users' requests lost at the old sequencer, or asked of the
            // standby before it numbered, may now be answered.
            askedInVain_.clear();
            // The queued waits stay in waitsQueued_, so endsNow() now treats them as real steps
            // until a request is again found vain.
            vainQueued_ = 0;
        }
        if (!replies_.empty() && isDisplayEvent(line.event.kind)) {
            // A user may have several replies to one message. Each pause runs from this display,
            // not from the reply before it: displayed at 5 s with pauses of 3 s and 4 s, they are
            // due at 8 s and 9 s.
            const auto [first, last] =
                replies_.equal_range({line.event.line, userOfTask(line.event.task)});
            for (auto reply = first; reply != last; ++reply) {
                Step send;
                send.at =
                    later(at, std::max<std::int64_t>(0, messages_[reply->second - 1].waitDuration));
                send.kind = Kind::Send;
                send.key = reply->second;
                // Remembered so that take() can tell whether the sender crashed during the pause.
                send.epoch = epochOf(messages_[reply->second - 1].sender);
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
        // The sequencer's number is the default key; kinds ordered by message line replace it
        // below.
        step.key = out.message.seq;
        step.user = out.user;
        step.attempt = out.message.attempt;
        switch (out.kind) {
            case Outgoing::Kind::Copy: {
                const Fate fate = copyFate(plan_, out.message, out.user, at);
                step.at = fate.arrives;
                step.kind = Kind::Copy;
                if (plan_.order != OrderName::Sequencer) step.key = out.message.line;
                // A lost copy is still queued, so its loss is told at the instant it would have
                // arrived.
                if (fate.lost) out.message.kind = CopyKind::Lost;
                out.message.drawn = fate.drawn;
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
                // Cleared so that timers running out together are ordered by number and user,
                // whatever attempt they belong to.
                step.attempt = 0;
                step.epoch = epochOf(out.user);
                break;
            case Outgoing::Kind::Uplink: {
                const std::uint64_t line = out.message.line;
                const int extra =
                    line >= 1 && line <= messages_.size() ? messages_[line - 1].uplinkExtra : -1;
                const Fate fate =
                    uplinkFate(plan_, line, out.user, out.message.messageType, extra, at);
                step.at = fate.arrives;
                out.message.drawn = fate.drawn;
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
            case Outgoing::Kind::Beat:
                // Both repeat what is known for as long as the sequencer is up.
                step.at = later(at, plan_.resendAfter);
                // Sharing one kind puts beats into quietQueued_ as well, so neither can keep a
                // finished story going.
                step.kind = Kind::Quiet;
                break;
            case Outgoing::Kind::Feed: {
                const Fate fate = standbyFate(plan_, out.message, at);
                step.at = fate.arrives;
                step.kind = Kind::Feed;
                if (fate.lost) out.message.kind = CopyKind::Lost;
                out.message.drawn = fate.drawn;
                break;
            }
            case Outgoing::Kind::Silence:
            case Outgoing::Kind::Gathered:
                // A negative wait counts as none. Watch is the last kind, so a message arriving at
                // the very instant the silence runs out is taken before the timer.
                step.at = later(at, std::max<std::int64_t>(0, out.wait));
                step.kind = Kind::Watch;
                break;
            case Outgoing::Kind::Ask:
            case Outgoing::Kind::Report:
            case Outgoing::Kind::SentOn:
            case Outgoing::Kind::Void:
            case Outgoing::Kind::Told:
                step.at = takeoverArrival(
                    plan_, out.message.seq * 8 + static_cast<std::uint64_t>(out.kind), out.user,
                    at);
                step.kind = Kind::Takeover;
                break;
        }
        // Must use the same user and number that step() reads back from the parcel, or its
        // decrement would miss this entry. A wait already known to be vain counts as a repeat from
        // the start.
        if (step.kind == Kind::Timer || step.kind == Kind::Request) {
            const std::pair<int, std::uint64_t> wait{out.user, out.message.seq};
            ++waitsQueued_[wait];
            if (askedInVain_.count(wait) != 0) ++vainQueued_;
        }
        // Written before the push, which moves `out` away.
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
        // The fraction is cut off: with startSeconds 100, a step at 2.7 s is stamped 102. The
        // instant has to be asked before step(), which moves the story on.
        const std::int64_t stamp = startSeconds + story.nextInstant() / NanosPerSecond;
        // One buffer serves all the steps, so `keep` may move a line's contents out but must not
        // hold on to the line itself.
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
        // The text goes into the event before the event itself is moved into the list.
        line.event.text = std::move(line.text);
        events.push_back(std::move(line.event));
    });
    return events;
}

// The instants of the story's lines, told without run time.
std::vector<std::int64_t> storyInstants(const std::vector<MessagesQueue>& messages,
                                        const StoryPlan& plan) {
    StoryPlan plain = plan;
    // The decimals affect how lines are stamped, not which steps happen, so the instants hold for
    // any later telling.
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

// Runs the complete story to find the answer, so it costs as much as computing the events.
int storyDecimals(const std::vector<MessagesQueue>& messages, const StoryPlan& plan) {
    return runTimeDecimals(storyInstants(messages, plan));
}

std::vector<RunEvent> computeRunTimeStory(const std::vector<MessagesQueue>& messages,
                                          StoryPlan plan) {
    // Every instant is a sum of pauses, whole seconds and resend timeouts, so
    // their decimals are the most it can need; the story is told with those, and
    // only when its instants need fewer is it told again with the fewer.
    std::vector<std::int64_t> parts;
    // Negative pauses are taken as 0. The resend timeout is included even though it may never run
    // out, so this first guess can be too high but saves a separate telling just to find the
    // decimals.
    parts.reserve(messages.size() + 1);
    for (const MessagesQueue& entry : messages)
        parts.push_back(std::max<std::int64_t>(entry.waitDuration, 0));
    parts.push_back(std::max<std::int64_t>(plan.resendAfter, 0));
    plan.runTimeDecimals = runTimeDecimals(parts);
    // About as many lines as a story without losses tells.
    const std::size_t users = static_cast<std::size_t>(std::clamp(plan.users, 1, MaxUserCount));
    // The last argument just reserves space: 10 messages and 3 users give 10 * (9 + 2) = 110
    // events, and more than that still fit.
    std::vector<RunEvent> events =
        storyEvents(messages, plan, 0, messages.size() * (3 * users + 2));
    std::vector<std::int64_t> instants;
    instants.reserve(events.size());
    for (const RunEvent& event : events) instants.push_back(event.instant);
    // With whole-second pauses and a resend timeout of 0.25 s that never runs out, the guess is 2
    // decimals while the instants told need none, so the story is told again.
    const int decimals = runTimeDecimals(instants);
    if (decimals == plan.runTimeDecimals) return events;
    // The same steps again, so as many lines.
    plan.runTimeDecimals = decimals;
    return storyEvents(messages, plan, 0, events.size());
}

}  // namespace qvaro
