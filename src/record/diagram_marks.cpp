/*
 * Draws what happened in a run onto the lanes: bars for held-back messages, arrows from each send
 * to its arrival, and dots, display bars and notes at the events. MarkPainter walks the record
 * three times, in that order, so that later marks lie over earlier ones. Depending on
 * MarkElements, it either writes an element with a tooltip for each mark at once, or gathers marks
 * of equal look in MergedMarks and writes them as a few long paths at the end, without tooltips.
 * Both ways share the same positions, from the layout's event and lane coordinates. The hatching
 * and arrowheads named by id must be defined elsewhere in the same SVG document.
 */
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "console/format.h"
#include "record/diagram_parts.h"
#include "record/diagram_style.h"
#include "record/event_links.h"
#include "record/record_bounds.h"

namespace qvaro {

// The start of most tooltips, such as "Seq 3, A, hello". An empty type or word is left out
// together with its comma.
std::string messageCaption(const RunEvent& event) {
    std::string caption = "Seq " + std::to_string(event.seq);
    if (!event.type.empty()) caption += ", " + event.type;
    if (!event.word.empty()) caption += ", " + event.word;
    return caption;
}

namespace {

// Two decimals are for reading only: 1,250,000,000 gives "1.25 s", but 4,000,000 gives "0.00 s".
// The buffer has room for the whole 64-bit range.
std::string atSeconds(std::int64_t nanos) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f s", static_cast<double>(nanos) / 1e9);
    return buffer;
}

// Worded for the middle of a sentence, as in "handed over" or "displayed by" texts, hence the
// article before Sequencer.
std::string laneLabel(TaskIndex task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "the Sequencer";
    return "User " + std::to_string(userOfTask(task));
}

// A position in the diagram's pixels, with y growing downwards.
struct Point {
    double x = 0;
    double y = 0;
};

// Marks of one look gathered into one path: `style` is the path's attributes, `d`
// its data. Layers keep the file's drawing order (bars, arrows, dots, displays).
struct MergedPath {
    // Compared as a whole string to find the path a mark belongs to, and written unchanged into
    // the tag, so it must begin with a space.
    std::string style;
    SvgOut d;
};
// The values index `layers_`, so LayerCount must stay last. Moving a name changes what covers
// what.
enum Layer : std::size_t { Bars, Lines, Heads, Dots, Displays, LayerCount };

// Collects path data by layer and style until write() puts it out. Numbers and notes are text
// elements, which cannot be part of a path, so they are kept apart.
class MergedMarks {
public:
    // Finds the path with exactly this style in the layer, or starts one. The reference holds only
    // until another style is added to the same layer, because the vector may then move its
    // elements; use it at once, as the callers here do.
    SvgOut& path(Layer layer, std::string_view style) {
        std::vector<MergedPath>& paths = layers_[layer];
        for (MergedPath& path : paths) {
            if (path.style == style) return path.d;
        }
        paths.push_back({std::string(style), {}});
        return paths.back().d;
    }
    SvgOut& numbers() { return numbers_; }
    SvgOut& texts() { return texts_; }

    // Within a layer, paths come in the order in which their styles first appeared. The numbers
    // and then the notes follow all paths, so no bar or arrow covers them.
    void write(SvgOut& out) const {
        for (const std::vector<MergedPath>& paths : layers_) {
            for (const MergedPath& path : paths) {
                if (path.d.text.empty()) continue;
                out.raw("<path").raw(path.style).raw(" d=\"").raw(path.d.text).raw("\"/>\n");
            }
        }
        // The group sets the font once for every number in it, which is why display() writes its
        // merged numbers without font attributes.
        if (!numbers_.text.empty()) {
            out.raw(
                   "<g class=\"display-numbers\" font-size=\"15\" font-weight=\"bold\" "
                   "text-anchor=\"middle\">\n")
                .raw(numbers_.text)
                .raw("</g>\n");
        }
        out.raw(texts_.text);
    }

private:
    std::array<std::vector<MergedPath>, LayerCount> layers_;
    SvgOut numbers_;
    SvgOut texts_;
};

// The style of a stroke as path attributes.
std::string strokeStyle(std::string_view className, std::string_view colour, double width,
                        std::string_view dashes) {
    // Built in an SvgOut so that numbers and attributes are written as they are elsewhere.
    SvgOut style;
    style.raw(" class=\"").raw(className).raw("\" fill=\"none\"").attr("stroke", colour);
    style.attr("stroke-width", width);
    if (!dashes.empty()) style.attr("stroke-dasharray", dashes);
    // A member of a local is not moved on return by itself; the explicit move saves copying the
    // string.
    return std::move(style.text);
}

// Draws the events' marks from one record and layout.
class MarkPainter {
public:
    // Keeps references only, so the output, record and layout must outlive the painter.
    MarkPainter(SvgOut& out, const RunRecord& record, const DiagramLayout& layout,
                MarkElements elements)
        : out_(out),
          record_(record),
          layout_(layout),
          merged_(elements == MarkElements::MergedByLook) {}

    // Meant to run once per painter: the gathered marks are not cleared after writing, and a
    // second call would write them again.
    void paint() {
        const auto& events = record_.events;
        // One entry per event: for a held-back message, the index of the event that ends the wait,
        // or NoEvent when there is none.
        const std::vector<std::ptrdiff_t> releases = holdBackReleases(record_);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == EventKind::HeldBack) bar(i, releases[i]);
        }
        // Likewise one entry per event, giving the send that led to it. The arrow is thus found
        // from its receiving end, and a send without a matching event gets none.
        const std::vector<std::ptrdiff_t> sends = matchingSends(record_);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (sends[i] != NoEvent) arrow(static_cast<std::size_t>(sends[i]), i);
        }
        for (std::size_t i = 0; i < events.size(); ++i) mark(i);
        if (merged_) marks_.write(out_);
    }

private:
    // The place of an event: x from its own entry, y from its task's lane. An index beyond the
    // layout falls back to the left edge or the lowest lane instead of reading past the vectors.
    Point at(std::size_t i) const {
        const RunEvent& event = record_.events[i];
        const std::size_t lane = taskSlot(event.task);
        return {i < layout_.eventX.size() ? layout_.eventX[i] : layout_.plotLeft,
                lane < layout_.laneY.size() ? layout_.laneY[lane] : layout_.plotBottom};
    }

    // Hatches the lane from a message's arrival to its release. A message that was not released
    // gets a bar to the right edge of the plot.
    void bar(std::size_t held, std::ptrdiff_t release) {
        const RunEvent& event = record_.events[held];
        const Point from = at(held);
        const double to =
            release == NoEvent ? layout_.plotRight : at(static_cast<std::size_t>(release)).x;
        // Right by the width, down 20, back to the starting x and closed: one rectangle per
        // subpath. At least 3 pixels wide, so that a very short wait can still be seen.
        if (merged_) {
            marks_
                .path(Bars,
                      " class=\"holdback\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\" "
                      "stroke-width=\"1\"")
                .raw("M")
                .num(from.x)
                .raw(",")
                .num(from.y - 10)
                .raw("h")
                .num(std::max(to - from.x, 3.0))
                .raw("v20H")
                .num(from.x)
                .raw("z");
            return;
        }
        // A message held at 1 s and released at 2.5 s reads "waited 1.50 s".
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

    // One straight line; empty `dashes` make it solid and an empty `marker` leaves it without a
    // head. When merging, openArrow() must have set the class first.
    void line(Point from, Point to, std::string_view colour, double width, std::string_view dashes,
              std::string_view marker) {
        if (merged_) {
            mergedLine(from, to, colour, width, dashes, marker);
            return;
        }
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

    // The line joins the other lines of its look; its head (what the marker draws in
    // the file: a triangle as long as wide, its tip on the end) joins the heads of its colour.
    void mergedLine(Point from, Point to, std::string_view colour, double width,
                    std::string_view dashes, std::string_view marker) {
        // The class is part of the style, so arrows of different kinds stay in separate paths even
        // when their strokes are equal.
        marks_.path(Lines, strokeStyle(lineClass_, colour, width, dashes))
            .raw("M")
            .num(from.x)
            .raw(",")
            .num(from.y)
            .raw("L")
            .num(to.x)
            .raw(",")
            .num(to.y);
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        // Without this, two events at the same point would divide by zero below. The test is
        // written so that a length that is not a number also stops here.
        if (marker.empty() || !(length > 0)) return;
        // These equal the marker sizes in drawDefinitions, so both forms show the same heads.
        const double size = marker == "qvaro-head-plain" ? 12 : 14;
        const double ux = (to.x - from.x) / length;
        const double uy = (to.y - from.y) / length;
        // From (0,0) to (100,0) with size 14, the direction is (1,0), the base (86,0), and the
        // corners are (86,7) and (86,-7) with the tip at (100,0).
        const Point base{to.x - ux * size, to.y - uy * size};
        SvgOut style;
        style.raw(" class=\"arrowheads\"").attr("fill", colour);
        marks_.path(Heads, style.text)
            .raw("M")
            .num(base.x - uy * size / 2)
            .raw(",")
            .num(base.y + ux * size / 2)
            .raw("L")
            .num(to.x)
            .raw(",")
            .num(to.y)
            .raw("L")
            .num(base.x + uy * size / 2)
            .raw(",")
            .num(base.y - ux * size / 2)
            .raw("z");
    }

    // The kind of the receiving event chooses the arrow. Handovers and copies only set their words
    // and share the drawing at the end; lost copies, resend requests and last-number messages draw
    // themselves and return; other kinds draw nothing.
    void arrow(std::size_t send, std::size_t take) {
        const RunEvent& sent = record_.events[send];
        const RunEvent& taken = record_.events[take];
        const Point from = at(send);
        const Point to = at(take);
        // The receiving event's type is used only when the send carries none.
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
                // A resent copy differs in class and tooltip, not in its stroke.
                kind = sent.kind == EventKind::CopyResent ? "copy resend" : "copy";
                what = (sent.kind == EventKind::CopyResent ? "copy resent to " : "copy to ") +
                       laneLabel(taken.task);
                break;
            case EventKind::CopyLost: {
                // Drawn half way, then a cross: the copy never arrived.
                const Point half{(from.x + to.x) / 2, (from.y + to.y) / 2};
                openArrow("arrow lost " + std::string(stroke.name),
                          messageCaption(sent) + ": copy to " + laneLabel(taken.task) +
                              " lost, sent at " + atSeconds(sent.instant));
                // No head, since the line ends under the cross.
                line(from, half, stroke.colour, stroke.width, stroke.dashArray, "");
                // Outside merging, this opens a path whose data is still being written, so nothing
                // else may go to `out_` until the closing quote below. For a middle at (150,244)
                // the cross spans (143,237) to (157,251).
                SvgOut& cross =
                    merged_ ? marks_.path(Lines,
                                          " class=\"lost\" fill=\"none\" stroke=\"#000000\" "
                                          "stroke-width=\"3\"")
                            : out_.raw("<path d=\"");
                cross.raw("M")
                    .num(half.x - 7)
                    .raw(",")
                    .num(half.y - 7)
                    .raw(" l14,14 m0,-14 l-14,14");
                if (!merged_) out_.raw("\" stroke=\"#000000\" stroke-width=\"3\"/>");
                closeArrow();
                return;
            }
            case EventKind::ResendRequestReceived:
                // The sender of the request is the lane that asks, so its name comes from `sent`.
                openArrow("arrow request", messageCaption(sent) + ": " + laneLabel(sent.task) +
                                               " asks the Sequencer to send it again" + when);
                line(from, to, "#333333", 1.8, "6,4", "qvaro-head-plain");
                closeArrow();
                return;
            case EventKind::LastSeqReceived:
                // Here `seq` is the announced last number and not that of a message, hence no
                // messageCaption.
                openArrow("arrow announce", formatText("The last number is %d: told to %s",
                                                       {sent.seq, laneLabel(taken.task)}) +
                                                when);
                line(from, to, "#333333", 1.5, "1,4", "qvaro-head-plain");
                closeArrow();
                return;
            default:
                return;
        }
        openArrow("arrow " + kind + " " + std::string(stroke.name),
                  messageCaption(sent) + ": " + what + when);
        line(from, to, stroke.colour, stroke.width, stroke.dashArray, stroke.markerId);
        closeArrow();
    }

    // In the file, a group that carries the arrow's tooltip; merged, only the class
    // of the path its line joins.
    void openArrow(const std::string& className, const std::string& tooltip) {
        // The class stays in `lineClass_` until the next arrow replaces it; the tooltip is
        // dropped, since a shared path has no place for one per arrow.
        if (merged_) {
            lineClass_ = className;
            return;
        }
        out_.raw("<g class=\"").raw(className).raw("\">");
        out_.title(tooltip);
    }
    // Every openArrow() needs this on each way out, or the group would stay open around all later
    // marks.
    void closeArrow() {
        if (!merged_) out_.raw("</g>\n");
    }

    // Draws what stands at the event itself. A message displayed on arrival gets a dot and a
    // display bar; a held-back one gets the dot now and its bar at the later DisplayedFromBuffer
    // event; a duplicate gets a hollow dot only.
    void mark(std::size_t i) {
        const RunEvent& event = record_.events[i];
        const Point p = at(i);
        switch (event.kind) {
            case EventKind::Displayed:
            case EventKind::HeldBack:
            case EventKind::DuplicateIgnored: {
                const bool duplicate = event.kind == EventKind::DuplicateIgnored;
                if (merged_) {
                    // Two half circles of radius 6, there and back, because a single arc that ends
                    // where it starts draws nothing.
                    marks_
                        .path(Dots, duplicate ? " class=\"arrival duplicate\" fill=\"#ffffff\" "
                                                "stroke=\"#000000\" stroke-width=\"2\""
                                              : " class=\"arrival\" fill=\"#000000\"")
                        .raw("M")
                        .num(p.x - 6)
                        .raw(",")
                        .num(p.y)
                        .raw("a6,6 0 1,0 12,0a6,6 0 1,0 -12,0z");
                    if (event.kind == EventKind::Displayed) display(i, p);
                    return;
                }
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
                // After the dot, so that the bar and its number lie over it.
                if (event.kind == EventKind::Displayed) display(i, p);
                return;
            }
            case EventKind::DisplayedFromBuffer:
                display(i, p);
                return;
            // `seq` is the number being waited for. The note hangs below the lane, clear of the
            // display numbers above it; when merging it joins the texts written last.
            case EventKind::Stuck:
                (merged_ ? marks_.texts() : out_)
                    .raw("<text class=\"stuck\"")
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

    // An upright bar 4 wide and 26 high, centred on the lane, with the sequence number 18 pixels
    // above. Shared by messages shown on arrival and from the buffer; only the tooltip tells them
    // apart.
    void display(std::size_t i, Point p) {
        const RunEvent& event = record_.events[i];
        if (merged_) {
            marks_.path(Displays, " class=\"display\" fill=\"#000000\"")
                .raw("M")
                .num(p.x - 2)
                .raw(",")
                .num(p.y - 13)
                .raw("h4v26h-4z");
            // The number needs its own element, in the group that write() puts around all numbers.
            marks_.numbers()
                .raw("<text")
                .attr("x", p.x)
                .attr("y", p.y - 18)
                .raw(">")
                .integer(static_cast<std::int64_t>(event.seq))
                .raw("</text>\n");
            return;
        }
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
    // Fixed at construction; switching between the two forms midway would leave groups unbalanced
    // or marks unwritten.
    bool merged_;
    // Stays empty unless merging.
    MergedMarks marks_;
    std::string lineClass_;  // the arrow whose line is drawn next, when merged
};

}  // namespace

// The painter lives for this one call. Marks are appended to what `out` already holds, so they
// cover lanes and grid written before.
void drawEventMarks(SvgOut& out, const RunRecord& record, const DiagramLayout& layout,
                    MarkElements elements) {
    MarkPainter(out, record, layout, elements).paint();
}

}  // namespace qvaro
