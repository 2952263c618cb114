/*
 * Draws the events of a run as SVG marks on the lanes: bars for held messages, bands for down
 * processes, arrows from sends to what they led to, dots and display bars, then the labels.
 * drawEventMarks makes a MarkPainter, whose paint sets the order. A mark goes one of two ways: as
 * an element of its own, mostly with a tooltip, or, merged, as a piece of a path shared by
 * everything of its look, gathered in MergedMarks and written near the end. Events go by their
 * index in the record, which also indexes the layout's positions and the sends.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "core/record/agreed_priority.h"
#include "core/record/diagram_downs.h"
#include "core/record/diagram_geometry.h"
#include "core/record/diagram_holdbacks.h"
#include "core/record/diagram_parts.h"
#include "core/record/diagram_stacking.h"
#include "core/record/diagram_style.h"
#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/text/format.h"

namespace qvaro {

// Gives "Seq 7, text, hello" for number 7, with empty parts left out. The prefix has to stay three
// characters long: MarkPainter replaces exactly the first three where a message goes by its line.
std::string messageCaption(const RunEvent& event) {
    std::string caption = "Seq " + std::to_string(event.seq);
    if (!event.type.empty()) caption += ", " + event.type;
    if (!event.word.empty()) caption += ", " + event.word;
    return caption;
}

// The radius is capped at 8 however far the mark reaches. No line break is written; the caller
// adds its own.
void drawOwnRing(SvgOut& out, double x, double y, double reach) {
    out.raw("<circle class=\"own\"")
        .attr("cx", x)
        .attr("cy", y)
        .attr("r", std::min(reach, 8.0))
        .raw(" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>");
}

namespace {

std::string atSeconds(std::int64_t nanos) {
    char buffer[48];
    // Nanoseconds become seconds rounded to two decimals: 1234567890 gives "1.23 s". The longest
    // 64-bit value needs far fewer than 48 characters.
    std::snprintf(buffer, sizeof buffer, "%.2f s", static_cast<double>(nanos) / 1e9);
    return buffer;
}

std::string laneLabel(const RunInfo& info, TaskIndex task) {
    // The special lanes are asked for first, since userOfTask makes sense just for what remains.
    // The names are in the form they take in the middle of a sentence; laneSubject gives the form
    // for its beginning.
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "the Sequencer";
    if (isStandbyTask(info, task)) return "the Standby";
    return "User " + std::to_string(userOfTask(task));
}

struct Point {
    double x = 0;
    double y = 0;
};

// "The Sequencer", "User 2": a lane's name to begin a sentence with.
std::string laneSubject(const RunInfo& info, TaskIndex task) {
    std::string name = laneLabel(info, task);
    // Raises just an ASCII small letter, so "the Standby" becomes "The Standby" while "Main" and
    // "User 2" stay as they are.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// Marks of one look gathered into one path: `style` is the path's attributes, `d`
// its data. Layers keep the file's drawing order (bars, down bands, arrows, the
// marks of crashes, dots, displays).
struct MergedPath {
    // Written directly after "<path", so it has to begin with a space. It is also the key by which
    // marks find their path.
    std::string style;
    SvgOut d;
};
// The values index layers_ and write goes through them upwards, so a layer listed later lies over
// the earlier ones. LayerCount has to stay last, as it sizes the array.
enum Layer : std::size_t { Bars, Bands, Lines, Heads, Faults, Dots, Displays, LayerCount };

class MergedMarks {
public:
    // Finds the path of exactly this style in the layer, or starts one. The comparison is of the
    // whole text, so attributes in another order would make a second path. The reference holds
    // until the next new style in the same layer, which may move the vector's elements; callers
    // write their data before asking again.
    SvgOut& path(Layer layer, std::string_view style) {
        std::vector<MergedPath>& paths = layers_[layer];
        for (MergedPath& path : paths) {
            if (path.style == style) return path.d;
        }
        paths.push_back({std::string(style), {}});
        return paths.back().d;
    }

    void write(SvgOut& out) const {
        for (const std::vector<MergedPath>& paths : layers_) {
            for (const MergedPath& path : paths) {
                // A style that was asked for but got no data leaves no element behind.
                if (path.d.text.empty()) continue;
                out.raw("<path").raw(path.style).raw(" d=\"").raw(path.d.text).raw("\"/>\n");
            }
        }
    }

private:
    std::array<std::vector<MergedPath>, LayerCount> layers_;
};

// The style of a stroke as path attributes.
std::string strokeStyle(std::string_view className, std::string_view colour, double width,
                        std::string_view dashes, double opacity) {
    // The result serves as the key for merging too: lines share a path when class, colour, width,
    // dashes and opacity all agree. Full opacity is left out, so it adds nothing to the file.
    SvgOut style;
    style.raw(" class=\"").raw(className).raw("\" fill=\"none\"").attr("stroke", colour);
    style.attr("stroke-width", width);
    if (!dashes.empty()) style.attr("stroke-dasharray", dashes);
    if (opacity < 1) style.attr("stroke-opacity", opacity);
    // The move is needed to avoid a copy, as a member of a local object is not moved by a plain
    // return.
    return std::move(style.text);
}

// The attributes of a label's text element.
void labelAttributes(SvgOut& out, const DiagramLabel& label) {
    out.attr("x", label.x).attr("y", label.y).attr("font-size", label.size);
    // Any other anchor writes nothing, and SVG then starts the text at x.
    if (label.anchor == DiagramLabel::Anchor::Middle) out.raw(" text-anchor=\"middle\"");
    if (label.anchor == DiagramLabel::Anchor::End) out.raw(" text-anchor=\"end\"");
    switch (label.look) {
        case DiagramLabel::Look::Display:
            out.raw(" class=\"number display-number\" font-weight=\"bold\"");
            break;
        case DiagramLabel::Look::Arrival:
            out.raw(" class=\"number arrival-number\" fill=\"#333333\"");
            break;
        case DiagramLabel::Look::HandOver:
            out.raw(" class=\"number handover-number\" fill=\"#555555\"");
            break;
        case DiagramLabel::Look::Note:
            out.raw(" class=\"note\" font-style=\"italic\"");
            break;
        case DiagramLabel::Look::Priority:
            out.raw(" class=\"number priority\"").attr("fill", ControlColour);
            break;
    }
}

// For every lost copy, whether its user asks for that copy again afterwards.
std::vector<bool> askedAgain(const RunRecord& record) {
    const auto& events = record.events;
    std::vector<bool> asked(events.size(), false);
    std::set<std::pair<int, std::uint64_t>> later;  // (user, seq) asked for after this point
    // Goes backwards so that `later` holds just the requests that follow the event in hand. With
    // user 2 losing number 5 at index 3 and asking at index 8, the loss at 3 is marked; a further
    // loss at 9 with no request after it is not. The test comes before the decrement, so index 0
    // is visited too and the unsigned counter does not wrap inside the loop.
    for (std::size_t i = events.size(); i-- > 0;) {
        const RunEvent& event = events[i];
        if (event.kind == EventKind::ResendRequested) later.insert({eventUser(event), event.seq});
        if (event.kind == EventKind::CopyLost) {
            asked[i] = later.count({eventUser(event), event.seq}) > 0;
        }
    }
    return asked;
}

// Draws the events' marks from one record and layout.
class MarkPainter {
public:
    // Keeps references to the stream, the record and the layout, so all three must outlive the
    // painter.
    MarkPainter(SvgOut& out, const RunRecord& record, const DiagramLayout& layout,
                MarkElements elements)
        : out_(out),
          record_(record),
          layout_(layout),
          merged_(elements == MarkElements::MergedByLook),
          opacity_(layout.arrowScale < 1 ? 0.4 + 0.6 * layout.arrowScale : 1.0),
          byLine_(record.info.order != OrderName::Sequencer) {}

    void paint() {
        const auto& events = record_.events;
        // The calls run from the back of the picture to the front, as SVG paints later elements
        // over earlier ones. When merged, the layers keep that order instead, whatever order the
        // pieces are gathered in.
        for (const HoldBackBar& held : holdBackBars(record_, layout_)) bar(held);
        // Over the bars, which a user may keep through a crash, tinting them.
        const std::vector<DownSpan> spans = downSpans(record_);
        for (const DownSpan& span : spans) band(span);
        const std::vector<std::ptrdiff_t> sends = diagramSends(record_);
        // Has to be ready before the arrows, as lostFate looks up each lost copy in it.
        asked_ = askedAgain(record_);
        // Gathers the events of each shared mark under the one that draws it, the drawer first.
        // With drawnBy 0, 1, 1, 1 the entry for 1 becomes 1, 2, 3 and there is none for 0, which
        // stands for itself alone.
        for (std::size_t i = 0; i < layout_.drawnBy.size() && i < events.size(); ++i) {
            const std::size_t drawer = layout_.drawnBy[i];
            if (drawer == i) continue;
            auto& members = together_[drawer];
            if (members.empty()) members.push_back(drawer);
            members.push_back(i);
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            // An arrow belongs to the event at its end, and sends[i] tells where it began. Events
            // sharing one mark still get an arrow each.
            if (sends[i] != NoEvent) arrow(static_cast<std::size_t>(sends[i]), i);
        }
        // Over the arrows, under the marks of what arrived: a user may take copies
        // at the instant it restarts.
        if (hasDownEvents(record_)) downMarks(spans, sends);
        for (std::size_t i = 0; i < events.size(); ++i) {
            // An event drawn by another is skipped, since its drawer's mark covers it. Events the
            // layout has no entry for draw themselves.
            if (i >= layout_.drawnBy.size() || layout_.drawnBy[i] == i) mark(i);
        }
        // The gathered paths go out before the labels, which are written directly and so lie on
        // top in both ways.
        if (merged_) marks_.write(out_);
        labels();
    }

private:
    // The place of an event's mark. Its y may lie off the lane's line where the layout moved the
    // mark; without one it falls back to the lane, and without a lane to the plot's bottom. A
    // missing x becomes the plot's left edge.
    Point at(std::size_t i) const {
        const RunEvent& event = record_.events[i];
        const std::size_t lane = taskSlot(event.task);
        const double laneY = lane < layout_.laneY.size() ? layout_.laneY[lane] : layout_.plotBottom;
        return {i < layout_.eventX.size() ? layout_.eventX[i] : layout_.plotLeft,
                i < layout_.eventY.size() ? layout_.eventY[i] : laneY};
    }

    void bar(const HoldBackBar& held) {
        const RunEvent& event = record_.events[held.held];
        if (merged_) {
            // One path a track, as bars of one track never overlap.
            const std::string style = " class=\"holdback\" data-track=\"" +
                                      std::to_string(held.track) +
                                      "\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\" "
                                      "stroke-width=\"1\"";
            // Traces the bar from its top left: right along the top, down 12, back along the
            // bottom, closed. The 12 is the height of the separate rect below.
            marks_.path(Bars, style)
                .raw("M")
                .num(held.left)
                .raw(",")
                .num(held.top)
                .raw("H")
                .num(held.right)
                .raw("v12H")
                .num(held.left)
                .raw("z");
            return;
        }
        // The wait runs from the event that was held to its release: held at 1.00 s and released
        // at 2.50 s gives "waited 1.50 s".
        std::string waited =
            held.release == NoEvent
                ? "never displayed"
                : "waited " + atSeconds(nanosBetween(
                                  event.instant,
                                  record_.events[static_cast<std::size_t>(held.release)].instant));
        // A crash overrides both earlier texts, as the message then left the buffer by being lost
        // and not by being displayed.
        if (held.crash != NoEvent) {
            waited = "lost in its crash at " +
                     atSeconds(record_.events[static_cast<std::size_t>(held.crash)].instant);
        }
        out_.raw("<rect class=\"holdback\"")
            .attr("x", held.left)
            .attr("y", held.top)
            .attr("width", held.right - held.left)
            .raw(
                " height=\"12\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\" "
                "stroke-width=\"1\">")
            .title(caption(event) + ": held back by " + laneLabel(record_.info, event.task) +
                   (isOwnMessage(record_, event) ? ", its own, " : ", ") + waited)
            .raw("</rect>\n");
    }

    void line(Point from, Point to, std::string_view colour, double width, std::string_view dashes,
              std::string_view marker) {
        // The one place where arrowScale thins a line, so callers pass full widths. The cross of a
        // lost copy does not come through here and keeps its width of 3.
        width *= layout_.arrowScale;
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
        if (opacity_ < 1) out_.attr("stroke-opacity", opacity_);
        if (!marker.empty()) out_.raw(" marker-end=\"url(#").raw(marker).raw(")\"");
        out_.raw("/>");
    }

    // The line joins the other lines of its look; its head (what the marker draws in
    // the file: a triangle as long as wide, its tip on the end) joins the heads of its colour.
    void mergedLine(Point from, Point to, std::string_view colour, double width,
                    std::string_view dashes, std::string_view marker) {
        // Needs openArrow to have set lineClass_ for this arrow, or the line would join the path
        // of the arrow before. The piece is complete before the head asks for its own path.
        marks_.path(Lines, strokeStyle(lineClass_, colour, width, dashes, opacity_))
            .raw("M")
            .num(from.x)
            .raw(",")
            .num(from.y)
            .raw("L")
            .num(to.x)
            .raw(",")
            .num(to.y);
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        // A line of no length has no direction to point the head in, and the divisions below would
        // be by zero. Written as a negated test, it also stops a length that is not a number.
        if (marker.empty() || !(length > 0)) return;
        const double size = marker == "qvaro-head-plain" ? 12 : 14;
        // The unit vector along the line; turned by a quarter, (-uy, ux), it gives the direction
        // across it for the two back corners. From 0,0 to 100,0 with size 12 the base is 88,0, and
        // the triangle runs 88,6 to 100,0 to 88,-6.
        const double ux = (to.x - from.x) / length;
        const double uy = (to.y - from.y) / length;
        const Point base{to.x - ux * size, to.y - uy * size};
        // Just the colour decides which heads share a path, so arrows of different width or dashes
        // meet here again.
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

    // What happens to a lost copy, as far as the record tells.
    std::string lostFate(std::size_t lost) const {
        // A request found later in the record settles the matter. Without one, a run with recovery
        // says no more than "lost", while a run without recovery can say that the copy will not
        // come.
        const RunEvent& event = record_.events[lost];
        if (asked_[lost]) return "lost; " + laneLabel(record_.info, event.task) + " will ask again";
        if (record_.info.recover) return "lost";
        return "lost; it will never arrive";
    }

    // The kind of the receiving event chooses the arrow. Hand-overs and copies that arrived leave
    // the switch with `kind` and `what` filled and are drawn at its end; the other cases draw
    // their own line and return, and an unlisted kind draws nothing.
    void arrow(std::size_t send, std::size_t take) {
        const RunEvent& sent = record_.events[send];
        const RunEvent& taken = record_.events[take];
        const Point from = at(send);
        const Point to = at(take);
        // Either end may lack the type, so the send's is used if it has one and the receiving
        // event's otherwise.
        const TypeStroke& stroke = strokeForType(sent.type.empty() ? taken.type : sent.type);
        const std::string when = ", " + atSeconds(sent.instant) + " to " + atSeconds(taken.instant);
        std::string kind;
        std::string what;
        switch (taken.kind) {
            case EventKind::Sequenced:
                kind = "handover";
                what = sent.task == MainTask
                           ? "handed over to the Sequencer"
                           : "sent by " + laneLabel(record_.info, sent.task) + " to the Sequencer";
                break;
            case EventKind::Displayed:
            case EventKind::HeldBack:
            case EventKind::DuplicateIgnored:
                kind = sent.kind == EventKind::CopyResent ? "copy resend" : "copy";
                what = (sent.kind == EventKind::CopyResent ? "copy resent to " : "copy to ") +
                       laneLabel(record_.info, taken.task);
                // The sequencer is the usual sender and goes unnamed; a copy from any other lane
                // says whose it is.
                if (sent.task != SequencerTask)
                    what += ", sent by " + laneLabel(record_.info, sent.task);
                break;
            case EventKind::CopyLost: {
                // On its way to its own user, ending in a cross just before that user's
                // lane at the instant it would have arrived.
                openArrow("arrow lost " + std::string(stroke.name),
                          caption(sent) + ": copy to " + laneLabel(record_.info, taken.task) + " " +
                              lostFate(take) + when);
                // No marker: the cross takes the place of the head.
                line(from, to, stroke.colour, stroke.width, stroke.dashArray, "");
                // Either way this is a stream waiting for path data, so the cross is written once
                // below. Merged, the style already holds the stroke; as an element of its own, the
                // data has to be closed and the stroke added afterwards.
                SvgOut& cross =
                    merged_ ? marks_.path(Lines,
                                          " class=\"lost\" fill=\"none\" stroke=\"#000000\" "
                                          "stroke-width=\"3\"")
                            : out_.raw("<path class=\"lost-cross\" d=\"");
                // Centred on the end of the line: for an end at 50,30 the strokes run from 43,23
                // to 57,37 and from 57,23 to 43,37.
                cross.raw("M").num(to.x - 7).raw(",").num(to.y - 7).raw(" l14,14 m0,-14 l-14,14");
                if (!merged_) out_.raw("\" stroke=\"#000000\" stroke-width=\"3\"/>");
                closeArrow();
                return;
            }
            case EventKind::LostAtDown:
                lostThereArrow(send, take, from, to);
                return;
            case EventKind::ResendRequestReceived:
                openArrow("arrow request", caption(sent) + ": " +
                                               laneLabel(record_.info, sent.task) +
                                               " asks the Sequencer to send it again" + when);
                line(from, to, "#333333", 1.8, "6,4", "qvaro-head-plain");
                closeArrow();
                return;
            case EventKind::LastSeqReceived:
                openArrow("arrow announce",
                          formatText("The last number is %d: told to %s",
                                     {sent.seq, laneLabel(record_.info, taken.task)}) +
                              when);
                line(from, to, "#333333", 1.5, "1,4", "qvaro-head-plain");
                closeArrow();
                return;
            case EventKind::ProposalReceived:
            case EventKind::FinalReceived: {
                const bool proposal = taken.kind == EventKind::ProposalReceived;
                // Empty when the event tells no priority; the tooltip then speaks of the place
                // alone and gives no number.
                const std::string priority = agreedPriority(taken);
                std::string tooltip = caption(sent) + ": " + laneLabel(record_.info, sent.task);
                if (priority.empty()) {
                    tooltip +=
                        (proposal ? " proposes its place to " : " tells the agreed place to ") +
                        laneLabel(record_.info, taken.task);
                } else if (proposal) {
                    tooltip += " proposes priority " + priority + " to " +
                               laneLabel(record_.info, taken.task);
                } else {
                    tooltip += " tells " + laneLabel(record_.info, taken.task) +
                               " the final priority " + priority;
                }
                openArrow(proposal ? "arrow proposal" : "arrow final", tooltip + when);
                const ControlStroke control = controlStroke(proposal);
                line(from, to, ControlColour, control.width, control.dashArray, "qvaro-head-plain");
                closeArrow();
                return;
            }
            default:
                return;
        }
        // A hand-over is named by the number the sequencer gave it on arrival.
        const RunEvent& named = taken.kind == EventKind::Sequenced ? taken : sent;
        // The order of the three calls matters in both ways: openArrow opens the group or sets the
        // class, line draws into it, and closeArrow ends the group.
        openArrow("arrow " + kind + " " + std::string(stroke.name),
                  caption(named) + ": " + what + when);
        line(from, to, stroke.colour, stroke.width, stroke.dashArray, stroke.markerId);
        closeArrow();
    }

    // What reached a process while it was down, from its send: the send's own line
    // without a head, up to the mark on the down lane that downMarks draws.
    void lostThereArrow(std::size_t send, std::size_t take, Point from, Point to) {
        // The send's kind chooses the look here, because the receiving event is a LostAtDown
        // whatever was lost. Widths and dashes repeat those in arrow and have to change together
        // with them. lostThereText takes the loss first and the send second, the reverse of this
        // method.
        const RunEvent& sent = record_.events[send];
        switch (sent.kind) {
            case EventKind::ResendRequested:
                openArrow("arrow down-lost request", lostThereText(take, send));
                line(from, to, "#333333", 1.8, "6,4", "");
                break;
            case EventKind::LastSeqSent:
                openArrow("arrow down-lost announce", lostThereText(take, send));
                line(from, to, "#333333", 1.5, "1,4", "");
                break;
            case EventKind::ProposalSent:
            case EventKind::FinalSent: {
                const bool proposal = sent.kind == EventKind::ProposalSent;
                openArrow(proposal ? "arrow down-lost proposal" : "arrow down-lost final",
                          lostThereText(take, send));
                const ControlStroke control = controlStroke(proposal);
                line(from, to, ControlColour, control.width, control.dashArray, "");
                break;
            }
            // Hand-overs and copies, first sent or resent: the stroke of the message's type, with
            // the loss's own type where the send has none.
            default: {
                const RunEvent& taken = record_.events[take];
                const TypeStroke& stroke =
                    strokeForType(sent.type.empty() ? taken.type : sent.type);
                openArrow("arrow down-lost " + std::string(stroke.name), lostThereText(take, send));
                line(from, to, stroke.colour, stroke.width, stroke.dashArray, "");
                break;
            }
        }
        closeArrow();
    }

    // The tooltip of what reached a down process (the LostAtDown event `lost`), as
    // its send tells it; without a send, as the loss alone does.
    std::string lostThereText(std::size_t lost, std::ptrdiff_t send) const {
        // Shared by the arrow and by the ring at its end, so both show the same words, such as
        // "Seq 4, text: copy to User 2, lost: User 2 was down, 1.20 s to 1.30 s".
        const RunEvent& taken = record_.events[lost];
        const std::string down = laneLabel(record_.info, taken.task);
        const std::string why = "lost: " + down + " was down";
        // Reached from downMarks alone, as an arrow is drawn just where a send is known. With no
        // send there is one instant to tell and not a span.
        if (send == NoEvent) {
            return caption(taken) + ": reached " + down + " and was " + why + ", " +
                   atSeconds(taken.instant);
        }
        const RunEvent& sent = record_.events[static_cast<std::size_t>(send)];
        const std::string when = ", " + atSeconds(sent.instant) + " to " + atSeconds(taken.instant);
        switch (sent.kind) {
            case EventKind::CopySent:
            case EventKind::CopyResent: {
                std::string what =
                    (sent.kind == EventKind::CopyResent ? "copy resent to " : "copy to ") + down;
                if (sent.task != SequencerTask)
                    what += ", sent by " + laneLabel(record_.info, sent.task);
                return caption(sent) + ": " + what + ", " + why + when;
            }
            case EventKind::HandOver: {
                // The sequencer never numbered it: it goes by its line where the record
                // tells it.
                RunEvent byLine = sent;
                // Works on a copy of the event, so the record keeps its number. A line of 0 means
                // that none is recorded, and the caption then keeps seq.
                if (sent.line != 0) byLine.seq = sent.line;
                std::string named = messageCaption(byLine);
                // Built on messageCaption and not on caption, which may have put "Message" there
                // already: replacing three characters a second time would give "Messagesage".
                if (sent.line != 0 || byLine_) named.replace(0, 3, "Message");
                const std::string what =
                    sent.task == MainTask
                        ? "handed over to " + down
                        : "sent by " + laneLabel(record_.info, sent.task) + " to " + down;
                return named + ": " + what + ", " + why + when;
            }
            case EventKind::ResendRequested:
                return caption(sent) + ": " + laneLabel(record_.info, sent.task) + " asks " + down +
                       " to send it again, " + why + when;
            case EventKind::LastSeqSent:
                return formatText("The last number is %d: told to %s, %s", {sent.seq, down, why}) +
                       when;
            case EventKind::ProposalSent:
            case EventKind::FinalSent: {
                // Read from the send, as the loss stands in for the event that would have received
                // it.
                const std::string priority = agreedPriority(sent);
                std::string text = caption(sent) + ": " + laneLabel(record_.info, sent.task);
                if (sent.kind == EventKind::ProposalSent) {
                    text += priority.empty() ? " proposes its place to " + down
                                             : " proposes priority " + priority + " to " + down;
                } else {
                    text += priority.empty() ? " tells the agreed place to " + down
                                             : " tells " + down + " the final priority " + priority;
                }
                return text + ", " + why + when;
            }
            default:
                return caption(taken) + ": reached " + down + " and was " + why + when;
        }
    }

    // The band along a lane while its process is down, under the arrows and marks.
    void band(const DownSpan& span) {
        const std::size_t lane = taskSlot(span.task);
        // A span whose lane or crash has no place in the layout is left out.
        if (lane >= layout_.laneY.size() || span.crash >= layout_.eventX.size()) return;
        // The band starts at the crash's mark and ends at the restart's, using the x the layout
        // gave those events, so it meets both marks.
        const double left = layout_.eventX[span.crash];
        // Never back: to the lane's end.
        const double right = span.restart == NoEvent
                                 ? layout_.plotRight + 16
                                 : layout_.eventX[static_cast<std::size_t>(span.restart)];
        const RunEvent& crash = record_.events[span.crash];
        const std::string until =
            span.restart == NoEvent
                ? "the end of the run"
                : atSeconds(record_.events[static_cast<std::size_t>(span.restart)].instant);
        // Merged, the band is shape alone; the tooltip is written in the other way only.
        if (merged_) {
            downBandShape(marks_.path(Bands, downBandStyle()), left, right, layout_.laneY[lane]);
            return;
        }
        out_.raw("<path").raw(downBandStyle()).raw(" d=\"");
        downBandShape(out_, left, right, layout_.laneY[lane]);
        out_.raw("\">")
            .title(laneSubject(record_.info, span.task) + " down from " + atSeconds(crash.instant) +
                   " to " + until + ": what reached it then was lost")
            .raw("</path>\n");
    }

    // A crash's cross, a restart's triangle and the ring of everything lost at a down
    // process, over the arrows.
    void downMarks(const std::vector<DownSpan>& spans, const std::vector<std::ptrdiff_t>& sends) {
        const auto& events = record_.events;
        // Each span is entered under its crash and, if it has one, its restart, so that either
        // event finds the other end. The pointers lead into `spans`, which the caller keeps for
        // the whole call.
        std::map<std::size_t, const DownSpan*> spanOf;  // by its crash and its restart
        for (const DownSpan& span : spans) {
            spanOf[span.crash] = &span;
            if (span.restart != NoEvent) spanOf[static_cast<std::size_t>(span.restart)] = &span;
        }
        // Stops at the end of the placed events, since every mark here needs its own x.
        for (std::size_t i = 0; i < events.size() && i < layout_.eventX.size(); ++i) {
            const RunEvent& event = events[i];
            // A ring where the layout put it; a crash's or restart's mark on the lane.
            const Point p{layout_.eventX[i],
                          event.kind == EventKind::LostAtDown ? at(i).y : laneYOf(event.task)};
            const auto found = spanOf.find(i);
            const DownSpan* span = found == spanOf.end() ? nullptr : found->second;
            switch (event.kind) {
                case EventKind::Crashed: {
                    std::string text = laneSubject(record_.info, event.task) + " crashed at " +
                                       atSeconds(event.instant);
                    // Without a restart the process stayed down, which the crash's tooltip has to
                    // say because no later mark will.
                    if (span != nullptr && span->restart == NoEvent)
                        text += " and was down to the end of the run";
                    downMark(DownMark::Crash, p, text);
                    break;
                }
                case EventKind::Restarted: {
                    std::string text = laneSubject(record_.info, event.task) + " restarted at " +
                                       atSeconds(event.instant);
                    // The time down is counted from the span's crash: down at 2.00 s and back at
                    // 3.50 s adds ", after 1.50 s down". A restart with no span tells its instant
                    // alone.
                    if (span != nullptr) {
                        text +=
                            ", after " +
                            atSeconds(nanosBetween(events[span->crash].instant, event.instant)) +
                            " down";
                    }
                    downMark(DownMark::Restart, p, text);
                    break;
                }
                case EventKind::LostAtDown:
                    // The send may be NoEvent here; the ring is drawn all the same and its text
                    // tells the loss alone.
                    downMark(DownMark::LostThere, p, lostThereText(i, sends[i]));
                    break;
                default:
                    break;
            }
        }
    }

    void downMark(DownMark mark, Point p, const std::string& tooltip) {
        // The tooltip is built by the caller in both ways but used just by a separate element, as
        // a shared path cannot carry one for each mark.
        if (merged_) {
            downMarkShape(marks_.path(Faults, downMarkStyle(mark)), mark, p.x, p.y);
            return;
        }
        out_.raw("<path").raw(downMarkStyle(mark)).raw(" d=\"");
        downMarkShape(out_, mark, p.x, p.y);
        out_.raw("\">").title(tooltip).raw("</path>\n");
    }

    // The lane's own line, whatever eventY says, unlike at(): a crash or a restart concerns the
    // process and is not stacked with the messages.
    double laneYOf(TaskIndex task) const {
        const std::size_t lane = taskSlot(task);
        return lane < layout_.laneY.size() ? layout_.laneY[lane] : layout_.plotBottom;
    }

    // In the file, a group that carries the arrow's tooltip; merged, only the class
    // of the path its line joins.
    void openArrow(const std::string& className, const std::string& tooltip) {
        // Stays in force until the next call, so every arrow has to come through here before its
        // line.
        if (merged_) {
            lineClass_ = className;
            return;
        }
        out_.raw("<g class=\"").raw(className).raw("\">");
        out_.title(tooltip);
    }
    // Each openArrow needs one of these on its way out, or later elements would end up inside the
    // group and under its tooltip.
    void closeArrow() {
        if (!merged_) out_.raw("</g>\n");
    }

    // The events a mark stands for: itself, or all those it draws for.
    std::vector<std::size_t> membersOf(std::size_t i) const {
        // together_ has entries just for marks that stand for several, so a missing one means the
        // event alone.
        const auto found = together_.find(i);
        if (found == together_.end()) return {i};
        return found->second;
    }

    void mark(std::size_t i) {
        const RunEvent& event = record_.events[i];
        // Other kinds, such as sends, have no dot or bar; they show by their arrows or by the
        // marks drawn earlier.
        if (!isStackedMark(event.kind)) return;
        const Point p = at(i);
        const std::vector<std::size_t> members = membersOf(i);
        // The members are folded into one look. The first three turn true as soon as one member
        // fits, while duplicateOnly starts true and falls with the first member that is something
        // else: a display and a duplicate at one mark give a black dot, two duplicates a white
        // one.
        bool arrival = false, display = false, own = false, duplicateOnly = true;
        std::string tooltip;
        for (const std::size_t k : members) {
            const RunEvent& member = record_.events[k];
            // A sender's own message arrives nowhere: no copy brought it.
            arrival |= member.kind != EventKind::DisplayedFromBuffer &&
                       member.kind != EventKind::DisplayedOwn && !isOwnMessage(record_, member);
            display |= isDisplayEvent(member.kind);
            own |= member.kind == EventKind::DisplayedOwn;
            duplicateOnly &= member.kind == EventKind::DuplicateIgnored;
            if (!tooltip.empty()) tooltip += "\n";
            // One line for each member, so the tooltip of a shared mark lists everything it stands
            // for.
            tooltip += caption(member) + ": " + happening(member);
        }
        if (arrival) dot(p, duplicateOnly, tooltip);
        // The tooltip sits on the dot if there is one and on the bar otherwise, so it is not given
        // twice. The bar comes after the dot and lies over it.
        if (display) displayBar(i, p, arrival ? "" : tooltip);
        if (own) ownRing(i, p);
    }

    std::string happening(const RunEvent& event) const {
        const std::string who = laneLabel(record_.info, event.task);
        switch (event.kind) {
            case EventKind::Displayed:
                return "arrived at " + who + " and displayed, " + atSeconds(event.instant);
            case EventKind::HeldBack:
                if (isOwnMessage(record_, event))
                    return "held back by " + who + ", its own, " + atSeconds(event.instant);
                return "arrived at " + who + " and held back, " + atSeconds(event.instant);
            case EventKind::DisplayedOwn:
                return "displayed by " + who + ", its own, as sent, " + atSeconds(event.instant);
            case EventKind::DuplicateIgnored:
                return "duplicate ignored by " + who + ", " + atSeconds(event.instant);
            // Worded for a display from the buffer, so a further kind of stacked mark needs a case
            // of its own above.
            default:
                return "displayed by " + who + " from the buffer, " + atSeconds(event.instant);
        }
    }

    void dot(Point p, bool duplicate, const std::string& tooltip) {
        if (merged_) {
            // A circle of radius 6 as path data: from its leftmost point a half circle 12 to the
            // right and another 12 back. Duplicates have a style of their own and so gather in a
            // second path.
            marks_
                .path(Dots, duplicate ? " class=\"arrival duplicate\" fill=\"#ffffff\" "
                                        "stroke=\"#000000\" stroke-width=\"2\""
                                      : " class=\"arrival\" fill=\"#000000\"")
                .raw("M")
                .num(p.x - 6)
                .raw(",")
                .num(p.y)
                .raw("a6,6 0 1,0 12,0a6,6 0 1,0 -12,0z");
            return;
        }
        out_.raw(duplicate ? "<circle class=\"arrival duplicate\"" : "<circle class=\"arrival\"")
            .attr("cx", p.x)
            .attr("cy", p.y)
            .raw(duplicate ? " r=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2\">"
                           : " r=\"6\" fill=\"#000000\">")
            .title(tooltip)
            .raw("</circle>\n");
    }

    void displayBar(std::size_t i, Point p, const std::string& tooltip) {
        // Half the bar's height, as the layout allows for this mark; bars of marks stacked close
        // together may therefore be shorter than others.
        const double reach = markReach(layout_, i, true);
        if (merged_) {
            // A bar 4 wide about p, as high as twice the reach. At 100,50 with reach 13 it starts
            // at 98,37 and goes right 4, down 26 and left 4.
            marks_.path(Displays, " class=\"display\" fill=\"#000000\"")
                .raw("M")
                .num(p.x - 2)
                .raw(",")
                .num(p.y - reach)
                .raw("h4v")
                .num(2 * reach)
                .raw("h-4z");
            return;
        }
        out_.raw("<rect class=\"display\"")
            .attr("x", p.x - 2)
            .attr("y", p.y - reach)
            .raw(" width=\"4\"")
            .attr("height", 2 * reach)
            .raw(" fill=\"#000000\"");
        // Without a tooltip the element closes itself; otherwise it stays open to take the title
        // inside.
        if (tooltip.empty()) {
            out_.raw("/>\n");
            return;
        }
        out_.raw(">").title(tooltip).raw("</rect>\n");
    }

    void ownRing(std::size_t i, Point p) {
        // The cap matters for the merged path, which uses this value directly; drawOwnRing applies
        // the same cap again to its own.
        const double reach = std::min(markReach(layout_, i, true), 8.0);
        if (!merged_) {
            drawOwnRing(out_, p.x, p.y, reach);
            out_.raw("\n");
            return;
        }
        // Two half circles again, from the leftmost point over and back, so the second goes by
        // minus twice the reach. It has no fill, which leaves the bar inside visible.
        marks_.path(Displays, " class=\"own\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"")
            .raw("M")
            .num(p.x - reach)
            .raw(",")
            .num(p.y)
            .raw("a")
            .num(reach)
            .raw(",")
            .num(reach)
            .raw(" 0 1,0 ")
            .num(2 * reach)
            .raw(",0a")
            .num(reach)
            .raw(",")
            .num(reach)
            .raw(" 0 1,0 ")
            .num(-2 * reach)
            .raw(",0z");
    }

    // The numbers and notes, each with a white edge that keeps it readable over lines;
    // merged for a page, each with the x of the mark it names (data-x), from which on
    // the page shows it.
    void labels() {
        if (layout_.labels.empty()) return;
        // paint-order puts the white stroke under the letters' fill. In SVG's usual order the
        // stroke comes last and would cover part of the letters.
        out_.raw(
            "<g class=\"labels\" stroke=\"#ffffff\" stroke-width=\"3\" stroke-linejoin=\"round\" "
            "paint-order=\"stroke\">\n");
        for (const DiagramLabel& label : layout_.labels) {
            out_.raw("<text");
            labelAttributes(out_, label);
            if (merged_) out_.attr("data-x", label.markX);
            // Escaped, as the text comes from the layout and may hold characters that mean
            // something in SVG.
            out_.raw(">").escaped(label.text).raw("</text>\n");
        }
        out_.raw("</g>\n");
    }

    // What a tooltip starts with: under an order without a sequencer a message has
    // no number but its line.
    std::string caption(const RunEvent& event) const {
        // Turns "Seq 5, text" into "Message 5, text" by replacing the first three characters,
        // which relies on the prefix that messageCaption writes.
        std::string text = messageCaption(event);
        if (byLine_) text.replace(0, 3, "Message");
        return text;
    }

    SvgOut& out_;
    const RunRecord& record_;
    const DiagramLayout& layout_;
    // Chosen once for the whole drawing; each drawing method asks it to pick between a separate
    // element and a piece of a shared path.
    bool merged_;
    // Thinned lines also fade, but not below 0.4: a scale of 0.5 gives 0.7, and a scale of 1 or
    // more gives 1, for which no attribute is written.
    double opacity_;
    // True for every order but the sequencer's, where the number in a caption is the message's
    // line.
    bool byLine_;
    // Filled while merging and written once by paint; stays empty when marks are separate
    // elements.
    MergedMarks marks_;
    // Indexed by event and filled by paint; it means something at lost copies and is false
    // elsewhere.
    std::vector<bool> asked_;
    std::map<std::size_t, std::vector<std::size_t>> together_;  // a mark's events, when several
    std::string lineClass_;  // the arrow whose line is drawn next, when merged
};

}  // namespace

void drawEventMarks(SvgOut& out, const RunRecord& record, const DiagramLayout& layout,
                    MarkElements elements) {
    // A new painter for each drawing: paint adds to together_ and marks_ without clearing them, so
    // a second call on the same one would list members and shapes twice.
    MarkPainter(out, record, layout, elements).paint();
}

}  // namespace qvaro
