/*
 * Runs one user: process() takes each arrival from the channel, receiveMessage() acts on its kind,
 * and handled() then tells the links it is done. A message that continues localSeq is displayed
 * along with the held-back ones that now follow on; one further ahead waits in the buffer, and one
 * already displayed or held is ignored. With recovery, a gap starts a resend timer per missing
 * number, whose timeout comes back through the same channel and leads to a request and a new
 * timer. The buffer must stay sorted, as lookup and draining rely on it.
 */
#include "simulation/user.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "console/label.h"

namespace qvaro {

namespace {

// num is the section on the board, one above the user number, so the event carries num - 1.
void logLine(const LabelPrinter& label, std::string_view format, const MulticastMessage& msg,
             int num, const Reporter& reporter, EventKind kind, std::int64_t at) {
    const std::string text =
        formatText(format, {reporter.clock.nowSeconds(), msg.seq, msg.messageType, msg.message});
    report(reporter, num, label.render(text), text,
           RunEvent{userTask(num - 1),
                    kind,
                    num - 1,
                    msg.seq,
                    msg.attempt,
                    msg.messageType,
                    msg.message,
                    at,
                    {}});
}

}  // namespace

void sortBufferMessages(std::vector<MulticastMessage>& messages) {
    const auto bySeq = [](const MulticastMessage& i, const MulticastMessage& j) {
        return i.seq < j.seq;
    };
    // An empty buffer has no last element for prev() to reach.
    if (messages.size() < 2) return;
    // The usual case: a sorted buffer with one arrival appended. Moving the
    // arrival into its place costs one pass instead of a sort, which matters
    // when thousands of copies wait behind one gap.
    const auto last = std::prev(messages.end());
    if (std::is_sorted(messages.begin(), last, bySeq)) {
        // With 3, 5, 9 and a new 4, upper_bound finds 5 and the rotation gives 3, 4, 5, 9.
        std::rotate(std::upper_bound(messages.begin(), last, *last, bySeq), last, messages.end());
        return;
    }
    std::sort(messages.begin(), messages.end(), bySeq);
}

namespace {

bool holds(const UserState& state, std::uint64_t seq) {
    return std::binary_search(
        state.buffer.begin(), state.buffer.end(), MulticastMessage{seq, {}, {}},
        [](const MulticastMessage& i, const MulticastMessage& j) { return i.seq < j.seq; });
}

// With localSeq 4 and 6 held back, 5 is missing, but 4 and 6 are not.
bool missing(const UserState& state, std::uint64_t seq) {
    return seq > state.localSeq && !holds(state, seq);
}

// Starts waiting for every missing number below `below` that nobody waits for yet.
void noticeGaps(UserState& state, std::uint64_t below, int user, std::int64_t at,
                const UserLinks& links) {
    if (!links.recover || links.links == nullptr) return;
    // Starting at noticedBelow gives a number only one first timer. With localSeq 2, holding back
    // 6 starts timers for 3, 4 and 5; holding back 9 later skips 6, which is held, and starts 7
    // and 8.
    for (std::uint64_t seq = std::max(state.noticedBelow, state.localSeq + 1); seq < below; ++seq) {
        if (!holds(state, seq)) links.links->startResendTimer(user, seq, at);
    }
    // Must not go back: a late arrival with a lower number would otherwise let the same timers
    // start a second time.
    state.noticedBelow = std::max(state.noticedBelow, below);
}

std::string heldBackList(const UserState& state) {
    if (state.buffer.empty()) return "none";
    std::string list = "Seq ";
    for (std::size_t i = 0; i < state.buffer.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(state.buffer[i].seq);
    }
    return list;
}

void logPlain(const LabelPrinter& label, const std::string& text, int num, const Reporter& reporter,
              RunEvent event) {
    report(reporter, num, label.render(text), text, std::move(event));
}

}  // namespace

void receiveMessage(UserState& state, MulticastMessage msg, int num, const Reporter& reporter,
                    CompletionCounter& wg, const UserLinks& links) {
    // The instant the copy arrived: scheduled with it, or measured as it is taken.
    // Displays from the buffer happen at the same instant.
    const std::int64_t at = msg.arrivesAt >= 0 ? msg.arrivesAt : reporter.runTimeNow();
    const int user = num - 1;
    switch (msg.kind) {
        case CopyKind::Message:
            break;
        case CopyKind::Lost:
            // The link tells what the user cannot see; the user's state stays as it was.
            logLine(InfoLabel, "LOST IN TRANSIT, Timestamp %v, Seq %d, Type %s, %s\n", msg, num,
                    reporter, EventKind::CopyLost, at);
            return;
        case CopyKind::LastSeq:
            logPlain(
                InfoLabel,
                formatText("RECEIVED LAST SEQ %d, Timestamp %v\n",
                           {msg.seq, reporter.clock.nowSeconds()}),
                num, reporter,
                RunEvent{
                    userTask(user), EventKind::LastSeqReceived, user, msg.seq, 0, {}, {}, at, {}});
            // One past the last number, so that the last number itself can be missing: with
            // localSeq 8 and last 10, timers start for 9 and 10 if neither is held.
            noticeGaps(state, msg.seq + 1, user, at, links);
            return;
        case CopyKind::ResendTimeout:
            // If the number has come in meanwhile, nothing is started and its chain of timers ends
            // here.
            if (missing(state, msg.seq) && links.links != nullptr) {
                // A new map entry starts at 0, so the first request is attempt 1 and attempt 0
                // stays with the first sending.
                const int attempt = ++state.requests[msg.seq];
                logPlain(InfoLabel,
                         formatText("REQUEST RESEND, Timestamp %v, Seq %d\n",
                                    {reporter.clock.nowSeconds(), msg.seq}),
                         num, reporter,
                         RunEvent{userTask(user),
                                  EventKind::ResendRequested,
                                  user,
                                  msg.seq,
                                  attempt,
                                  {},
                                  {},
                                  at,
                                  {}});
                links.links->requestResend(user, msg.seq, attempt, at);
                links.links->startResendTimer(user, msg.seq, at);
            }
            return;
        case CopyKind::StuckCheck:
            if (state.localSeq < msg.seq) {
                logPlain(ErrorLabel,
                         formatText("STUCK, waiting for Seq %d, held back: %s\n",
                                    {state.localSeq + 1, heldBackList(state)}),
                         num, reporter,
                         RunEvent{userTask(user),
                                  EventKind::Stuck,
                                  user,
                                  state.localSeq + 1,
                                  0,
                                  {},
                                  {},
                                  reporter.runTimeNow(),
                                  {}});
            }
            // Answered whether stuck or not, because checkStuck() waits for one answer per user.
            if (links.links != nullptr) links.links->stuckChecked();
            return;
    }
    // A duplicate returns before wg is lowered, so a number counts once per user.
    if (!missing(state, msg.seq)) {
        // A resend of a number already displayed or held back.
        logLine(InfoLabel, "IGNORED DUPLICATE, Timestamp %v, Seq %d, Type %s, %s\n", msg, num,
                reporter, EventKind::DuplicateIgnored, at);
        return;
    }
    if (msg.seq == state.localSeq + 1) {
        state.localSeq = msg.seq;
        logLine(SuccessLabel, "RECEIVED MESSAGE AND DISPLAY, Timestamp %v, Seq %d, Type %s, %s\n",
                msg, num, reporter, EventKind::Displayed, at);
        wg.lower();
        // Drains the buffer's front; the displayed copies leave it in one step
        // at the end rather than one by one, which would move the rest each time.
        std::size_t drained = 0;
        // With localSeq 3 and 5, 6, 8 held back, the arrival of 4 shows 4, 5 and 6, lowers wg
        // three times and leaves 8 waiting.
        while (drained < state.buffer.size() && state.buffer[drained].seq == state.localSeq + 1) {
            ++state.localSeq;
            logLine(SuccessLabel, "DISPLAY FROM BUFFER, Timestamp %v, Seq %d, Type %s, %s\n",
                    state.buffer[drained], num, reporter, EventKind::DisplayedFromBuffer, at);
            wg.lower();
            ++drained;
        }
        state.buffer.erase(state.buffer.begin(),
                           state.buffer.begin() + static_cast<std::ptrdiff_t>(drained));
    } else {
        logLine(InfoLabel,
                "RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp %v, Seq %d, Type %s, %s\n", msg,
                num, reporter, EventKind::HeldBack, at);
        // Saved before msg is moved from; the arrival itself is now held, so only numbers below it
        // can be gaps.
        const std::uint64_t seq = msg.seq;
        state.buffer.push_back(std::move(msg));
        sortBufferMessages(state.buffer);
        noticeGaps(state, seq, user, at, links);
    }
}

void process(Channel<MulticastMessage>& in, int num, Reporter reporter, CompletionCounter& wg,
             UserLinks links) {
    // Owned by this task alone, so it needs no lock.
    UserState state;
    while (true) {
        receiveMessage(state, in.receive(), num, reporter, wg, links);
        // Told only after the arrival is dealt with, so that requests and timers it caused are
        // queued before the story goes on.
        if (links.links != nullptr) links.links->handled(num - 1);
    }
}

}  // namespace qvaro
