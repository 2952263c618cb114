/*
 * Goes through the events once, in record order, and writes an object for each one that kindOf
 * gives a name. The send that matchingSends pairs with an arrival helps to settle its kind and
 * user and supplies sentX. Positions are looked up by event index, so the layout must be the one
 * made from the same record.
 */
#include "core/record/replay_handles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/record/replay_json.h"
#include "core/record/svg_out.h"

namespace qvaro {
namespace {

// What an arrival is, from the receive and the send it took its message from;
// empty for an event that is no arrival on a lane.
std::string_view kindOf(const RunEvent& arrival, const RunEvent* sent) {
    switch (arrival.kind) {
        case EventKind::Displayed:
        case EventKind::HeldBack:
        case EventKind::DuplicateIgnored:
            if (sent == nullptr) return {};
            // Both tests must hold: a first attempt that did not come from a CopySent event still
            // counts as a resend.
            return sent->kind == EventKind::CopySent && arrival.attempt == 0 ? "copy" : "resend";
        case EventKind::CopyLost:
            return arrival.attempt == 0 ? "lost" : "resend";
        case EventKind::Sequenced:
            // Main hands its messages over at once; a user's take the uplink.
            return sent != nullptr && sent->task >= 2 ? "uplink" : std::string_view();
        case EventKind::ResendRequestReceived:
            return "request";
        case EventKind::LastSeqReceived:
            return "announcement";
        case EventKind::ProposalReceived:
            return "proposal";
        case EventKind::FinalReceived:
            return sent != nullptr ? "final" : std::string_view();
        default:
            return {};
    }
}

}  // namespace

std::string replayHandlesJson(const RunRecord& record, const DiagramLayout& layout) {
    const auto& events = record.events;
    const std::vector<std::ptrdiff_t> sends = matchingSends(record);
    SvgOut out;  // its numbers are the picture's, one decimal
    out.text.reserve(64 + events.size() * 48);
    out.raw("{\"perSecond\":").num(layout.pixelsPerSecond).raw(",\"arrivals\":[");
    bool first = true;
    // An event without an x in the layout has no place in the picture, so the loop ends with the
    // shorter list.
    for (std::size_t i = 0; i < events.size() && i < layout.eventX.size(); ++i) {
        const RunEvent& arrival = events[i];
        const RunEvent* sent = i < sends.size() && sends[i] != NoEvent
                                   ? &events[static_cast<std::size_t>(sends[i])]
                                   : nullptr;
        const std::string_view kind = kindOf(arrival, sent);
        if (kind.empty()) continue;
        const bool userTask = arrival.task >= 2;
        // An uplink arrives on the sequencer's lane, so its user is the one who sent it; kindOf
        // names an uplink only when there is a send, so sent is not null here. Other arrivals on a
        // user's lane belong to that lane, and the rest take the event's own user field.
        const int user = kind == "uplink" ? userOfTask(sent->task)
                         : userTask       ? userOfTask(arrival.task)
                                          : arrival.user;
        const std::size_t lane = taskSlot(arrival.task);
        // The event's own height comes first, then its lane's, then the bottom of the plot, so y
        // is written even when the layout's lists are short.
        const double y = i < layout.eventY.size()     ? layout.eventY[i]
                         : lane < layout.laneY.size() ? layout.laneY[lane]
                                                      : layout.plotBottom;
        out.raw(first ? "\n{" : ",\n{");
        first = false;
        out.raw("\"kind\":\"")
            .raw(kind)
            .raw("\",\"message\":")
            .integer(static_cast<std::int64_t>(arrival.line));
        out.raw(",\"user\":").integer(user).raw(",\"x\":").num(layout.eventX[i]);
        out.raw(",\"y\":").num(y);
        if (sent != nullptr) {
            const auto from = static_cast<std::size_t>(sends[i]);
            if (from < layout.eventX.size()) out.raw(",\"sentX\":").num(layout.eventX[from]);
            // A negative drawn value leaves the field out, while 0 is written as a real delay.
            if ((kind == "copy" || kind == "uplink") && arrival.drawn >= 0)
                out.raw(",\"extra\":").integer(arrival.drawn);
        }
        out.raw(",\"type\":");
        appendJsonString(out.text, arrival.type);
        out.raw(",\"word\":");
        appendJsonString(out.text, arrival.word);
        out.raw("}");
    }
    out.raw("]}");
    // The text is a member of out, so without the move the return would copy it.
    return std::move(out.text);
}

}  // namespace qvaro
