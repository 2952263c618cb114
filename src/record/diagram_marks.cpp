#include <cstdio>

#include "console/format.h"
#include "record/diagram_parts.h"
#include "record/diagram_style.h"
#include "record/event_links.h"
#include "record/record_bounds.h"

namespace qvaro {

std::string messageCaption(const RunEvent& event) {
    std::string caption = "Seq " + std::to_string(event.seq);
    if (!event.type.empty()) caption += ", " + event.type;
    if (!event.word.empty()) caption += ", " + event.word;
    return caption;
}

namespace {

std::string atSeconds(std::int64_t nanos) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f s", static_cast<double>(nanos) / 1e9);
    return buffer;
}

std::string laneLabel(TaskIndex task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "the Sequencer";
    return "User " + std::to_string(userOfTask(task));
}

struct Point {
    double x = 0;
    double y = 0;
};

// Draws the events' marks from one record and layout.
class MarkPainter {
public:
    MarkPainter(SvgOut& out, const RunRecord& record, const DiagramLayout& layout)
        : out_(out), record_(record), layout_(layout) {}

    void paint() {
        const auto& events = record_.events;
        const std::vector<std::ptrdiff_t> releases = holdBackReleases(record_);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == EventKind::HeldBack) bar(i, releases[i]);
        }
        const std::vector<std::ptrdiff_t> sends = matchingSends(record_);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (sends[i] != NoEvent) arrow(static_cast<std::size_t>(sends[i]), i);
        }
        for (std::size_t i = 0; i < events.size(); ++i) mark(i);
    }

private:
    Point at(std::size_t i) const {
        const RunEvent& event = record_.events[i];
        const std::size_t lane = taskSlot(event.task);
        return {i < layout_.eventX.size() ? layout_.eventX[i] : layout_.plotLeft,
                lane < layout_.laneY.size() ? layout_.laneY[lane] : layout_.plotBottom};
    }

    void bar(std::size_t held, std::ptrdiff_t release) {
        const RunEvent& event = record_.events[held];
        const Point from = at(held);
        const double to =
            release == NoEvent ? layout_.plotRight : at(static_cast<std::size_t>(release)).x;
        const std::string waited =
            release == NoEvent
                ? "never displayed"
                : "waited " + atSeconds(nanosBetween(
                                  event.instant,
                                  record_.events[static_cast<std::size_t>(release)].instant));
        out_.raw("<rect class=\"holdback\"")
            .attr("x", from.x)
            .attr("y", from.y - 10)
            .attr("width", std::max(to - from.x, 3.0))
            .raw(
                " height=\"20\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\" "
                "stroke-width=\"1\">")
            .title(messageCaption(event) + ": held back by " + laneLabel(event.task) + ", " +
                   waited)
            .raw("</rect>\n");
    }

    void line(Point from, Point to, std::string_view colour, double width, std::string_view dashes,
              std::string_view marker) {
        out_.raw("<line")
            .attr("x1", from.x)
            .attr("y1", from.y)
            .attr("x2", to.x)
            .attr("y2", to.y)
            .attr("stroke", colour)
            .attr("stroke-width", width);
        if (!dashes.empty()) out_.attr("stroke-dasharray", dashes);
        if (!marker.empty()) out_.raw(" marker-end=\"url(#").raw(marker).raw(")\"");
        out_.raw("/>");
    }

    void arrow(std::size_t send, std::size_t take) {
        const RunEvent& sent = record_.events[send];
        const RunEvent& taken = record_.events[take];
        const Point from = at(send);
        const Point to = at(take);
        const TypeStroke& stroke = strokeForType(sent.type.empty() ? taken.type : sent.type);
        const std::string when = ", " + atSeconds(sent.instant) + " to " + atSeconds(taken.instant);
        std::string kind;
        std::string what;
        switch (taken.kind) {
            case EventKind::Sequenced:
                kind = "handover";
                what = "handed over to the Sequencer";
                break;
            case EventKind::Displayed:
            case EventKind::HeldBack:
            case EventKind::DuplicateIgnored:
                kind = sent.kind == EventKind::CopyResent ? "copy resend" : "copy";
                what = (sent.kind == EventKind::CopyResent ? "copy resent to " : "copy to ") +
                       laneLabel(taken.task);
                break;
            case EventKind::CopyLost: {
                // Drawn half way, then a cross: the copy never arrived.
                const Point half{(from.x + to.x) / 2, (from.y + to.y) / 2};
                out_.raw("<g class=\"arrow lost ").raw(stroke.name).raw("\">");
                out_.title(messageCaption(sent) + ": copy to " + laneLabel(taken.task) +
                           " lost, sent at " + atSeconds(sent.instant));
                line(from, half, stroke.colour, stroke.width, stroke.dashArray, "");
                out_.raw("<path d=\"M")
                    .num(half.x - 7)
                    .raw(",")
                    .num(half.y - 7)
                    .raw(" l14,14 m0,-14 l-14,14\" stroke=\"#000000\" stroke-width=\"3\"/></g>\n");
                return;
            }
            case EventKind::ResendRequestReceived:
                out_.raw("<g class=\"arrow request\">");
                out_.title(messageCaption(sent) + ": " + laneLabel(sent.task) +
                           " asks the Sequencer to send it again" + when);
                line(from, to, "#333333", 1.8, "6,4", "qvaro-head-plain");
                out_.raw("</g>\n");
                return;
            case EventKind::LastSeqReceived:
                out_.raw("<g class=\"arrow announce\">");
                out_.title(formatText("The last number is %d: told to %s",
                                      {sent.seq, laneLabel(taken.task)}) +
                           when);
                line(from, to, "#333333", 1.5, "1,4", "qvaro-head-plain");
                out_.raw("</g>\n");
                return;
            default:
                return;
        }
        out_.raw("<g class=\"arrow ").raw(kind).raw(" ").raw(stroke.name).raw("\">");
        out_.title(messageCaption(sent) + ": " + what + when);
        line(from, to, stroke.colour, stroke.width, stroke.dashArray, stroke.markerId);
        out_.raw("</g>\n");
    }

    void mark(std::size_t i) {
        const RunEvent& event = record_.events[i];
        const Point p = at(i);
        switch (event.kind) {
            case EventKind::Displayed:
            case EventKind::HeldBack:
            case EventKind::DuplicateIgnored: {
                const bool duplicate = event.kind == EventKind::DuplicateIgnored;
                out_.raw(duplicate ? "<circle class=\"arrival duplicate\""
                                   : "<circle class=\"arrival\"")
                    .attr("cx", p.x)
                    .attr("cy", p.y)
                    .raw(duplicate
                             ? " r=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2\">"
                             : " r=\"6\" fill=\"#000000\">")
                    .title(messageCaption(event) +
                           (duplicate ? ": duplicate ignored by " : ": arrived at ") +
                           laneLabel(event.task) + ", " + atSeconds(event.instant))
                    .raw("</circle>\n");
                if (event.kind == EventKind::Displayed) display(i, p);
                return;
            }
            case EventKind::DisplayedFromBuffer:
                display(i, p);
                return;
            case EventKind::Stuck:
                out_.raw("<text class=\"stuck\"")
                    .attr("x", p.x + 6)
                    .attr("y", p.y + 22)
                    .raw(" font-size=\"15\" font-style=\"italic\">")
                    .escaped(formatText("stuck, waiting for %d", {event.seq}))
                    .raw("</text>\n");
                return;
            default:
                return;
        }
    }

    void display(std::size_t i, Point p) {
        const RunEvent& event = record_.events[i];
        out_.raw("<g class=\"display\">")
            .title(messageCaption(event) + ": displayed by " + laneLabel(event.task) +
                   (event.kind == EventKind::DisplayedFromBuffer ? " from the buffer, " : ", ") +
                   atSeconds(event.instant))
            .raw("<rect")
            .attr("x", p.x - 2)
            .attr("y", p.y - 13)
            .raw(" width=\"4\" height=\"26\" fill=\"#000000\"/><text")
            .attr("x", p.x)
            .attr("y", p.y - 18)
            .raw(" font-size=\"15\" font-weight=\"bold\" text-anchor=\"middle\">")
            .integer(static_cast<std::int64_t>(event.seq))
            .raw("</text></g>\n");
    }

    SvgOut& out_;
    const RunRecord& record_;
    const DiagramLayout& layout_;
};

}  // namespace

void drawEventMarks(SvgOut& out, const RunRecord& record, const DiagramLayout& layout) {
    MarkPainter(out, record, layout).paint();
}

}  // namespace qvaro
