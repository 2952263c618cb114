#include "core/record/diagram_downs.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "core/record/diagram_style.h"

namespace qvaro {

namespace {

// The receives that something lost at a down process may stand for, most likely
// first. The process and the other end tell most of it: at the sequencer a
// hand-over (Main's, or a user's message) or a resend request; at a user a copy,
// the last number or a final priority for that user, or another user's proposal
// for a message this user sent. What names a type is a message (a copy or a
// hand-over); the rest name none.
using Candidates = std::array<EventKind, 4>;
constexpr EventKind None = EventKind::LostAtDown;  // stands for no more candidates

Candidates candidatesFor(const RunEvent& lost) {
    const bool message = !lost.type.empty();
    if (lost.task == SequencerTask) {
        if (lost.user == 0) return {EventKind::Sequenced, None, None, None};
        return message
                   ? Candidates{EventKind::Sequenced, EventKind::ResendRequestReceived, None, None}
                   : Candidates{EventKind::ResendRequestReceived, EventKind::Sequenced, None, None};
    }
    if (userOfTask(lost.task) == 0) return {None, None, None, None};
    if (lost.user != 0 && lost.user != userOfTask(lost.task)) {
        return {EventKind::ProposalReceived, EventKind::Displayed, EventKind::FinalReceived,
                EventKind::LastSeqReceived};
    }
    return message ? Candidates{EventKind::Displayed, EventKind::FinalReceived,
                                EventKind::LastSeqReceived, EventKind::ProposalReceived}
                   : Candidates{EventKind::FinalReceived, EventKind::LastSeqReceived,
                                EventKind::Displayed, EventKind::ProposalReceived};
}

}  // namespace

std::vector<DownSpan> downSpans(const RunRecord& record) {
    const auto& events = record.events;
    std::vector<DownSpan> spans;
    std::map<TaskIndex, std::size_t> open;  // a down process's span, by task
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        if (event.kind == EventKind::Crashed) {
            if (open.count(event.task) != 0) continue;
            open[event.task] = spans.size();
            spans.push_back({event.task, i, NoEvent});
        } else if (event.kind == EventKind::Restarted) {
            const auto found = open.find(event.task);
            if (found == open.end()) continue;
            spans[found->second].restart = static_cast<std::ptrdiff_t>(i);
            open.erase(found);
        }
    }
    return spans;
}

bool hasDownEvents(const RunRecord& record) {
    return std::any_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::Crashed || e.kind == EventKind::Restarted ||
               e.kind == EventKind::LostAtDown;
    });
}

std::vector<std::ptrdiff_t> diagramSends(const RunRecord& record) {
    std::vector<std::size_t> lost;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        if (record.events[i].kind == EventKind::LostAtDown) lost.push_back(i);
    }
    if (lost.empty()) return matchingSends(record);

    // Each loss stands in for the receive it would have been, candidate after
    // candidate until one finds a send: a receive whose link has no send at all is
    // left unmatched without taking any send's turn, so trying does no harm.
    RunRecord probe = record;
    std::vector<Candidates> candidates;
    for (const std::size_t i : lost) candidates.push_back(candidatesFor(record.events[i]));
    std::vector<bool> found(lost.size(), false);
    std::vector<std::ptrdiff_t> match;
    for (std::size_t round = 0; round < std::tuple_size_v<Candidates>; ++round) {
        bool tried = false;
        for (std::size_t k = 0; k < lost.size(); ++k) {
            if (found[k]) continue;
            const EventKind kind = candidates[k][round];
            probe.events[lost[k]].kind = kind;
            tried |= kind != None;
        }
        if (!tried && round > 0) break;
        match = matchingSends(probe);
        for (std::size_t k = 0; k < lost.size(); ++k)
            found[k] = found[k] || match[lost[k]] != NoEvent;
        if (std::all_of(found.begin(), found.end(), [](bool f) { return f; })) break;
    }
    return match;
}

std::string downMarkStyle(DownMark mark, bool classed) {
    SvgOut style;
    switch (mark) {
        case DownMark::Crash:
            if (classed) style.raw(" class=\"crash\"");
            style.attr("fill", "none").attr("stroke", FaultColour).attr("stroke-width", 5.0);
            style.raw(" stroke-linecap=\"round\"");
            break;
        case DownMark::Restart:
            if (classed) style.raw(" class=\"restart\"");
            style.attr("fill", RestartColour);
            break;
        case DownMark::LostThere:
            if (classed) style.raw(" class=\"down-lost\"");
            style.attr("fill", "#ffffff").attr("stroke", FaultColour).attr("stroke-width", 2.5);
            break;
    }
    return std::move(style.text);
}

void downMarkShape(SvgOut& d, DownMark mark, double x, double y) {
    switch (mark) {
        case DownMark::Crash: {
            // Its round caps reach the last 2.5 pixels.
            const double arm = CrashReach - 2.5;
            d.raw("M").num(x - arm).raw(",").num(y - arm);
            d.raw("l").num(2 * arm).raw(",").num(2 * arm);
            d.raw("m0,").num(-2 * arm).raw("l").num(-2 * arm).raw(",").num(2 * arm);
            return;
        }
        case DownMark::Restart:
            d.raw("M").num(x).raw(",").num(y - 9);
            d.raw("l").num(RestartWidth).raw(",9l").num(-RestartWidth).raw(",9z");
            return;
        case DownMark::LostThere: {
            // A ring inside its stroke's reach, and a bar across it.
            const double r = LostThereReach - 1.5;
            const double bar = r * 0.7;
            d.raw("M").num(x - r).raw(",").num(y);
            d.raw("a").num(r).raw(",").num(r).raw(" 0 1,0 ").num(2 * r).raw(",0");
            d.raw("a").num(r).raw(",").num(r).raw(" 0 1,0 ").num(-2 * r).raw(",0z");
            d.raw("M").num(x - bar).raw(",").num(y + bar);
            d.raw("L").num(x + bar).raw(",").num(y - bar);
            return;
        }
    }
}

std::string downBandStyle(bool classed) {
    SvgOut style;
    if (classed) style.raw(" class=\"down\"");
    style.attr("fill", FaultColour).attr("fill-opacity", DownBandOpacity);
    return std::move(style.text);
}

void downBandShape(SvgOut& d, double left, double right, double laneY) {
    d.raw("M").num(left).raw(",").num(laneY - DownBandReach);
    d.raw("H").num(right).raw("v").num(2 * DownBandReach).raw("H").num(left).raw("z");
}

}  // namespace qvaro
