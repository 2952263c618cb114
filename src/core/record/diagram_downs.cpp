/*
 * Works out from a run's events when each process was down and which send each lost message came
 * from, and gives the crash, restart and loss marks their SVG looks and shapes. The spans and
 * sends are indexes into the record's events, so they hold only for the record they were made
 * from. Style and shape are separate functions: one returns a path's attributes, the other appends
 * path data to the output it is given.
 */
#include "core/record/diagram_downs.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/record/diagram_style.h"

namespace qvaro {

namespace {

// The receive that what reached a down process would have been; LostAtDown,
// which takes no send, for a record that does not say what it was.
EventKind receiveOf(Parcel parcel) {
    switch (parcel) {
        case Parcel::Copy:
            return EventKind::Displayed;
        case Parcel::Announcement:
            return EventKind::LastSeqReceived;
        case Parcel::Final:
            return EventKind::FinalReceived;
        case Parcel::Proposal:
            return EventKind::ProposalReceived;
        case Parcel::HandOver:
        case Parcel::Uplink:
            return EventKind::Sequenced;
        case Parcel::Request:
            return EventKind::ResendRequestReceived;
        case Parcel::None:
            break;
    }
    return EventKind::LostAtDown;
}

}  // namespace

// One pass in event order. A process counts as down while it has an entry in `open`, which is what
// makes a second crash or a stray restart have no effect.
std::vector<DownSpan> downSpans(const RunRecord& record) {
    const auto& events = record.events;
    std::vector<DownSpan> spans;
    // Holds positions in `spans` and not pointers, which a later push_back could leave dangling.
    std::map<TaskIndex, std::size_t> open;  // a down process's span, by task
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        if (event.kind == EventKind::Crashed) {
            if (open.count(event.task) != 0) continue;
            open[event.task] = spans.size();
            // NoEvent stays as the restart if none follows, which marks a process that was down to
            // the end of the run.
            spans.push_back({event.task, i, NoEvent});
        } else if (event.kind == EventKind::Restarted) {
            const auto found = open.find(event.task);
            if (found == open.end()) continue;
            spans[found->second].restart = static_cast<std::ptrdiff_t>(i);
            // Once the entry is gone, a later crash of the same process opens a new span.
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
    const auto lost = [](const RunEvent& e) { return e.kind == EventKind::LostAtDown; };
    // A record without losses needs no changed copy and goes straight to matchingSends.
    if (std::none_of(record.events.begin(), record.events.end(), lost))
        return matchingSends(record);
    // Each loss stands in for the receive it would have been.
    RunRecord probe = record;
    // Only the kinds change, and only in the copy. The events keep their places, so the indexes
    // found in the copy are good for the original record too.
    for (RunEvent& event : probe.events) {
        if (lost(event)) event.kind = receiveOf(event.parcel);
    }
    return matchingSends(probe);
}

// The text is moved out explicitly, since returning a member of a local object would otherwise
// copy it.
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
            // With an arm of 10 - 2.5 = 7.5, the first stroke runs from top left to bottom right.
            // The pen then moves up 15 without drawing, and the second stroke runs down to the
            // left.
            d.raw("M").num(x - arm).raw(",").num(y - arm);
            d.raw("l").num(2 * arm).raw(",").num(2 * arm);
            d.raw("m0,").num(-2 * arm).raw("l").num(-2 * arm).raw(",").num(2 * arm);
            return;
        }
        case DownMark::Restart:
            // The corners are (x, y - 9), (x + 15, y) and (x, y + 9), so the flat side stands at
            // the instant of the restart and the tip points to later times.
            d.raw("M").num(x).raw(",").num(y - 9);
            d.raw("l").num(RestartWidth).raw(",9l").num(-RestartWidth).raw(",9z");
            return;
        case DownMark::LostThere: {
            // A ring inside its stroke's reach, and a bar across it.
            const double r = LostThereReach - 1.5;
            // With r = 6.5 the bar ends 4.55 from the centre on each axis, about 6.4 along the
            // slant, just inside the ring.
            const double bar = r * 0.7;
            d.raw("M").num(x - r).raw(",").num(y);
            // Two half circles, because an SVG arc that ends where it starts draws nothing.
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
    // The band reaches equally far above and below the lane. The vertical step is relative, hence
    // twice the reach.
    d.raw("M").num(left).raw(",").num(laneY - DownBandReach);
    d.raw("H").num(right).raw("v").num(2 * DownBandReach).raw("H").num(left).raw("z");
}

}  // namespace qvaro
