/*
 * Works on a run's events after they are logged: puts them in one reproducible order, finds the
 * number each message ended up with, and names event kinds in words. sequenceNumbers lets a later
 * event overwrite an earlier one, so it relies on the record's events being in run-time order
 * already, which for a measured run means after sortByRunTime. The sort changes the caller's
 * events in place, instants included; the other two functions only read.
 */
#include "core/story/run_record.h"

#include <algorithm>
#include <map>

namespace qvaro {

void sortByRunTime(std::vector<RunEvent>& events) {
    std::map<TaskIndex, std::int64_t> latest;
    // This pass must come before the sort: sorting on the raw instants would move a set-back event
    // ahead of its task's earlier ones.
    for (RunEvent& event : events) {
        const auto [at, fresh] = latest.try_emplace(event.task, event.instant);
        if (!fresh) {
            // Writing the raised instant back keeps each task's times from falling: instants 5, 9,
            // 7, 12 of one task become 5, 9, 9, 12.
            event.instant = std::max(event.instant, at->second);
            at->second = event.instant;
        }
    }
    // Events of one task at one instant compare equal, including those just raised, so only a
    // stable sort keeps their order.
    std::stable_sort(events.begin(), events.end(), [](const RunEvent& a, const RunEvent& b) {
        if (a.instant != b.instant) return a.instant < b.instant;
        return a.task < b.task;
    });
}

std::vector<std::uint64_t> sequenceNumbers(const RunRecord& record) {
    // One slot more than there are messages, so a line counted from 1 is its own index.
    std::vector<std::uint64_t> numbers(record.info.messages.size() + 1, 0);
    if (record.info.order != OrderName::Sequencer) return numbers;
    for (const RunEvent& event : record.events) {
        if (event.kind != EventKind::Sequenced || event.line == 0) continue;
        // A standby that takes over numbers again what no user kept: the later number counts.
        if (event.line < numbers.size()) numbers[event.line] = event.seq;
    }
    return numbers;
}

const char* eventKindName(EventKind kind) {
    // Without a default label, compilers that check enum switches can warn when a new kind has no
    // name here.
    switch (kind) {
        case EventKind::HandOver:
            return "hand-over";
        case EventKind::Sequenced:
            return "sequenced";
        case EventKind::CopySent:
            return "copy sent";
        case EventKind::Displayed:
            return "received and displayed";
        case EventKind::HeldBack:
            return "received and held back";
        case EventKind::DisplayedFromBuffer:
            return "displayed from buffer";
        case EventKind::CopyLost:
            return "copy lost";
        case EventKind::ResendRequested:
            return "resend requested";
        case EventKind::ResendRequestReceived:
            return "resend request received";
        case EventKind::CopyResent:
            return "copy resent";
        case EventKind::LastSeqSent:
            return "last number sent";
        case EventKind::LastSeqReceived:
            return "last number received";
        case EventKind::DuplicateIgnored:
            return "duplicate ignored";
        case EventKind::Stuck:
            return "stuck";
        case EventKind::SequencerUnused:
            return "sequencer not used";
        case EventKind::DisplayedOwn:
            return "own message displayed";
        case EventKind::ProposalSent:
            return "proposal sent";
        case EventKind::ProposalReceived:
            return "proposal received";
        case EventKind::FinalSent:
            return "final priority sent";
        case EventKind::FinalReceived:
            return "final priority received";
        case EventKind::NotSent:
            return "not sent";
        case EventKind::Crashed:
            return "crashed";
        case EventKind::Restarted:
            return "restarted";
        case EventKind::LostAtDown:
            return "lost at a down process";
        case EventKind::NotSentDown:
            return "not sent, sender down";
        case EventKind::SilenceNoticed:
            return "silence noticed";
        case EventKind::TakeoverStarted:
            return "takeover started";
        case EventKind::ReportAsked:
            return "report asked";
        case EventKind::ReportGiven:
            return "report given";
        case EventKind::ReportReceived:
            return "report received";
        case EventKind::SentOn:
            return "copy sent on";
        case EventKind::NumberVoid:
            return "number void";
        case EventKind::VoidReceived:
            return "void number received";
        case EventKind::VoidSkipped:
            return "void number skipped";
        case EventKind::SendersTold:
            return "sender told";
        case EventKind::ToldReceived:
            return "told of the new sequencer";
        case EventKind::NewNumbering:
            return "new numbering";
        case EventKind::LateCopyIgnored:
            return "late copy ignored";
    }
    // Reached only by a value that is none of the listed kinds.
    return "event";
}

}  // namespace qvaro
