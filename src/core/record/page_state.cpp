#include "core/record/page_state.h"

#include <algorithm>

#include "core/story/effects.h"
#include "core/story/orders/order.h"

namespace qvaro {
namespace {

// Where a held message goes: by priority (none under the orders that give none),
// then by seq.
bool heldBefore(const HeldMessage& a, const HeldMessage& b) {
    if (a.priority == b.priority) return a.seq < b.seq;
    return a.priority < b.priority;
}

void placeHeld(std::vector<HeldMessage>& buffer, HeldMessage held) {
    const auto place = std::upper_bound(buffer.begin(), buffer.end(), held, heldBefore);
    buffer.insert(place, held);
}

// Takes the message `seq` out of the buffer; whether it was there.
bool takeHeld(std::vector<HeldMessage>& buffer, std::uint64_t seq, HeldMessage* taken = nullptr) {
    const auto at = std::find_if(buffer.begin(), buffer.end(),
                                 [seq](const HeldMessage& h) { return h.seq == seq; });
    if (at == buffer.end()) return false;
    if (taken != nullptr) *taken = *at;
    buffer.erase(at);
    return true;
}

// What a user learns a number from: the copies, the last number, a duplicate.
bool learnsNumber(EventKind kind) {
    return kind == EventKind::Displayed || kind == EventKind::HeldBack ||
           kind == EventKind::DisplayedFromBuffer || kind == EventKind::LastSeqReceived ||
           kind == EventKind::DuplicateIgnored;
}

// Whether `event` is the first sending of its message by its sender: the
// hand-over under the sequencer, else the sender's first event about it.
bool sends(const RunRecord& record, const RunEvent& event) {
    const RunInfo& info = record.info;
    if (event.line < 1 || event.line > info.messages.size()) return false;
    if (event.kind == EventKind::NotSent || event.kind == EventKind::LostAtDown ||
        event.kind == EventKind::NotSentDown)
        return false;
    if (info.order == OrderName::Sequencer) return event.kind == EventKind::HandOver;
    return event.task == senderTask(info.messages[event.line - 1].sender);
}

}  // namespace

PageState firstPageState(const RunRecord& record) {
    const auto tasks = static_cast<std::size_t>(2 + std::max(0, record.info.users));
    PageState state;
    state.processes.resize(tasks);
    state.catchUp.resize(tasks);
    state.sentLines.assign(record.info.messages.size() + 1, false);
    return state;
}

void takePageEvent(const RunRecord& record, std::size_t index, PageState& state) {
    if (index >= record.events.size()) return;
    const RunEvent& event = record.events[index];
    if (event.task < 0 || static_cast<std::size_t>(event.task) >= state.processes.size()) return;
    const auto task = static_cast<std::size_t>(event.task);
    ProcessState& p = state.processes[task];
    PageState::CatchUp& c = state.catchUp[task];
    const bool bySequencer = record.info.order == OrderName::Sequencer;
    const bool isUser = event.task >= 2;

    if (sends(record, event) && !state.sentLines[event.line]) {
        state.sentLines[event.line] = true;
        ++p.sent;
    }
    // "Caught up" shows on the step that did it alone.
    if (isUser) p.caughtUp = 0;

    switch (event.kind) {
        case EventKind::Sequenced:
            p.lastNumber = event.seq;
            break;
        case EventKind::Displayed:
        case EventKind::DisplayedOwn:
            if (isUser) p.displayed.push_back(event.seq);
            break;
        case EventKind::HeldBack:
            if (isUser) {
                takeHeld(p.buffer, event.seq);
                placeHeld(p.buffer, HeldMessage{event.seq, event.line, event.priority, false});
            }
            break;
        case EventKind::FinalReceived:
            if (isUser) {
                HeldMessage held;
                if (takeHeld(p.buffer, event.seq, &held)) {
                    held.priority = event.priority;
                    held.final = true;
                    placeHeld(p.buffer, held);
                }
            }
            break;
        case EventKind::DisplayedFromBuffer:
            if (isUser) {
                takeHeld(p.buffer, event.seq);
                p.displayed.push_back(event.seq);
            }
            break;
        case EventKind::CopyLost:
            if (isUser) ++p.lostCopies;
            break;
        case EventKind::LastSeqReceived:
            if (isUser) p.lastKnown = event.seq;
            break;
        case EventKind::Stuck:
            if (isUser) p.waiting = Waiting{event.seq, event.cause, event.whose};
            break;
        case EventKind::Crashed:
            p.downSince = event.instant;
            if (isUser) {
                // What it held back goes, unless its order keeps it as if on disk;
                // under the sequencer those numbers are ones it missed.
                if (!keepsHeldBack(record.info.order)) {
                    if (bySequencer)
                        for (const HeldMessage& h : p.buffer) c.missed = std::max(c.missed, h.seq);
                    p.buffer.clear();
                }
                c.catching = false;
                c.learnt = p.displayed.empty() ? 0 : p.displayed.back();
            }
            break;
        case EventKind::Restarted:
            p.downSince = -1;
            if (isUser && bySequencer) c.catching = true;
            break;
        case EventKind::LostAtDown:
            ++p.lostAtDown;
            if (isUser && bySequencer && event.parcel == Parcel::Copy)
                c.missed = std::max(c.missed, event.seq);
            break;
        default:
            break;
    }

    // After a restart under the sequencer, a user has caught up once it has
    // displayed up to the largest number it learnt of since, and past every
    // number it missed.
    if (!isUser || !bySequencer) return;
    if (learnsNumber(event.kind)) c.learnt = std::max(c.learnt, event.seq);
    if (!c.catching ||
        (event.kind != EventKind::Displayed && event.kind != EventKind::DisplayedFromBuffer))
        return;
    const std::uint64_t last = p.displayed.empty() ? 0 : p.displayed.back();
    if (last >= c.learnt && last >= c.missed) {
        p.caughtUp = last;
        c.catching = false;
    }
}

PageState pageStateAfter(const RunRecord& record, std::size_t steps) {
    PageState state = firstPageState(record);
    for (std::size_t i = 0; i < steps && i < record.events.size(); ++i)
        takePageEvent(record, i, state);
    return state;
}

}  // namespace qvaro
