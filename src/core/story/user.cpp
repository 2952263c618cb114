#include "core/story/user.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "core/text/format.h"
#include "core/text/run_time.h"

namespace qvaro {

void sortBufferMessages(std::vector<MulticastMessage>& messages) {
    const auto bySeq = [](const MulticastMessage& i, const MulticastMessage& j) {
        return i.seq < j.seq;
    };
    if (messages.size() < 2) return;
    // The usual case: a sorted buffer with one arrival appended. Moving the
    // arrival into its place costs one pass instead of a sort, which matters
    // when thousands of copies wait behind one gap.
    const auto last = std::prev(messages.end());
    if (std::is_sorted(messages.begin(), last, bySeq)) {
        std::rotate(std::upper_bound(messages.begin(), last, *last, bySeq), last, messages.end());
        return;
    }
    std::sort(messages.begin(), messages.end(), bySeq);
}

namespace {

// Builds the lines and sends of one input.
struct UserLog {
    const UserInput& input;
    Effects effects;

    void line(LineKind look, std::string text, EventKind kind, std::uint64_t seq, int attempt = 0,
              const MulticastMessage* msg = nullptr, std::int64_t at = -1) {
        RunEvent event{userTask(input.user),
                       kind,
                       input.user,
                       seq,
                       attempt,
                       msg != nullptr ? msg->messageType : std::string(),
                       msg != nullptr ? msg->message : std::string(),
                       at >= 0 ? at : input.at,
                       {}};
        if (msg != nullptr) {
            event.line = msg->line;
            if (kind == EventKind::Displayed || kind == EventKind::HeldBack ||
                kind == EventKind::DuplicateIgnored)
                event.drawn = msg->drawn;
        }
        effects.lines.push_back(
            BoardLine{senderSection(input.user), look, std::move(text), std::move(event)});
    }
    // A line about one copy: its number, type and word.
    void copyLine(LineKind look, std::string_view format, const MulticastMessage& msg,
                  EventKind kind) {
        line(look,
             input.text ? formatText(format, {input.stamp, msg.seq, msg.messageType, msg.message})
                        : std::string(),
             kind, msg.seq, msg.attempt, &msg);
    }
    void send(Outgoing::Kind kind, std::uint64_t seq, int attempt = 0) {
        MulticastMessage message{seq, {}, {}};
        message.attempt = attempt;
        message.arrivesAt = input.at;
        effects.sends.push_back(Outgoing{kind, input.user, std::move(message)});
    }
};

bool holds(const UserState& state, std::uint64_t seq) {
    return std::binary_search(
        state.buffer.begin(), state.buffer.end(), MulticastMessage{seq, {}, {}},
        [](const MulticastMessage& i, const MulticastMessage& j) { return i.seq < j.seq; });
}

bool missing(const UserState& state, std::uint64_t seq) {
    return seq > state.localSeq && !holds(state, seq);
}

// Starts waiting for every missing number below `below` that nobody waits for yet.
void noticeGaps(UserState& state, std::uint64_t below, UserLog& log) {
    if (!log.input.recover) return;
    for (std::uint64_t seq = std::max(state.noticedBelow, state.localSeq + 1); seq < below; ++seq) {
        if (!holds(state, seq)) log.send(Outgoing::Kind::Timer, seq);
    }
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

// A number that names no message, passed over in sequence.
void skipVoid(UserState& state, std::uint64_t seq, UserLog& log) {
    state.localSeq = seq;
    log.line(LineKind::Info, formatText("SKIPPED VOID SEQ %d, %s", {seq, log.input.stamp}),
             EventKind::VoidSkipped, seq);
}

// Displays (or passes over) what the buffer holds next in sequence. The
// displayed copies leave it in one step at the end rather than one by one,
// which would move the rest each time.
void drainBuffer(UserState& state, UserLog& log) {
    std::size_t drained = 0;
    while (drained < state.buffer.size() && state.buffer[drained].seq == state.localSeq + 1) {
        const MulticastMessage& next = state.buffer[drained];
        if (next.kind == CopyKind::Void) {
            skipVoid(state, next.seq, log);
        } else {
            ++state.localSeq;
            log.copyLine(LineKind::Success, "DISPLAY FROM BUFFER, %s, Seq %d, Type %s, %s", next,
                         EventKind::DisplayedFromBuffer);
            ++log.effects.displayed;
        }
        ++drained;
    }
    state.buffer.erase(state.buffer.begin(),
                       state.buffer.begin() + static_cast<std::ptrdiff_t>(drained));
}

void display(UserState& state, const MulticastMessage& msg, UserLog& log) {
    state.localSeq = msg.seq;
    log.copyLine(LineKind::Success, "RECEIVED MESSAGE AND DISPLAY, %s, Seq %d, Type %s, %s", msg,
                 EventKind::Displayed);
    ++log.effects.displayed;
    drainBuffer(state, log);
}

// A standby's word that a number names no message: passed over in sequence, or
// kept in the buffer until its turn.
void takeVoid(UserState& state, const MulticastMessage& msg, UserLog& log) {
    if (!missing(state, msg.seq)) return;
    log.line(LineKind::Info, formatText("RECEIVED VOID SEQ %d, %s", {msg.seq, log.input.stamp}),
             EventKind::VoidReceived, msg.seq);
    if (msg.seq == state.localSeq + 1) {
        skipVoid(state, msg.seq, log);
        drainBuffer(state, log);
        return;
    }
    state.buffer.push_back(msg);
    sortBufferMessages(state.buffer);
    noticeGaps(state, msg.seq, log);
}

}  // namespace

Effects userReceives(UserState& state, const MulticastMessage& msg, const UserInput& input) {
    UserLog log{input, {}};
    switch (msg.kind) {
        case CopyKind::Message:
            break;
        case CopyKind::Void:
            takeVoid(state, msg, log);
            return std::move(log.effects);
        case CopyKind::Lost:
            // The link tells what the user cannot see; the user's state stays as it was.
            log.copyLine(LineKind::Info, "LOST IN TRANSIT, %s, Seq %d, Type %s, %s", msg,
                         EventKind::CopyLost);
            return std::move(log.effects);
        case CopyKind::LastSeq:
            log.line(LineKind::Info, formatText("RECEIVED LAST SEQ %d, %s", {msg.seq, input.stamp}),
                     EventKind::LastSeqReceived, msg.seq);
            noticeGaps(state, msg.seq + 1, log);
            return std::move(log.effects);
        case CopyKind::ResendTimeout:
            if (missing(state, msg.seq)) {
                const int attempt = ++state.requests[msg.seq];
                log.line(LineKind::Info,
                         formatText("REQUEST RESEND, %s, Seq %d", {input.stamp, msg.seq}),
                         EventKind::ResendRequested, msg.seq, attempt);
                log.send(Outgoing::Kind::Request, msg.seq, attempt);
                log.send(Outgoing::Kind::Timer, msg.seq);
            }
            return std::move(log.effects);
        case CopyKind::StuckCheck:
            if (state.localSeq < msg.seq) {
                // Only what the user knows: a copy held back tells it the number it
                // misses; with none, it cannot know that more were sent.
                const std::string waits = state.buffer.empty()
                                              ? std::string("more?")
                                              : "Seq " + std::to_string(state.localSeq + 1);
                log.line(LineKind::Error,
                         formatText("STUCK, waiting for %s, held back: %s",
                                    {waits, heldBackList(state)}),
                         EventKind::Stuck, state.localSeq + 1);
            }
            return std::move(log.effects);
    }
    if (!missing(state, msg.seq)) {
        // A resend of a number already displayed or held back.
        log.copyLine(LineKind::Info, "IGNORED DUPLICATE, %s, Seq %d, Type %s, %s", msg,
                     EventKind::DuplicateIgnored);
    } else if (msg.seq == state.localSeq + 1) {
        display(state, msg, log);
    } else {
        log.copyLine(LineKind::Info,
                     "RECEIVED MESSAGE AND ADDED TO BUFFER, %s, Seq %d, Type %s, %s", msg,
                     EventKind::HeldBack);
        state.buffer.push_back(msg);
        sortBufferMessages(state.buffer);
        noticeGaps(state, msg.seq, log);
    }
    return std::move(log.effects);
}

}  // namespace qvaro
