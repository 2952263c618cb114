/*
 * Finds which kinds of mark a record's diagram has to explain, places an entry for each in
 * wrapping rows, and draws them as SVG. Data passes from legendKinds, which reads the events and
 * the placed marks, through layOutLegend, which gives the kinds positions, to drawLegend, which
 * paints a sample and a text at each. Looks ties the last two together, as wrapping and text
 * offset use the same widths. layout.drawnBy must be filled before legendKinds runs, or shared
 * marks get no entry. A new kind needs a row in Looks and a case in drawSample.
 */
#include "core/record/diagram_legend.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "core/record/diagram_downs.h"
#include "core/record/diagram_geometry.h"
#include "core/record/diagram_stacking.h"
#include "core/record/diagram_style.h"

namespace qvaro {

namespace {

using Kind = LegendEntry::Kind;

constexpr double SampleGap = 10;  // from the sample to its text
constexpr double EntryGap = 30;   // between entries
// The literal is split because a hex escape takes in every hex digit after it: joined, \x93 and 5
// would be read as one escape. The bytes between the digits are the en dash in UTF-8.
constexpr std::string_view RangeSample =
    "2\xE2\x80\x93"
    "5";

// How one kind looks in the legend: the text beside its sample, and the pixels the sample takes
// from the entry's x.
struct EntryLook {
    Kind kind;
    std::string_view text;
    double sampleWidth;
};

// Rows are found by kind, so their order here has no effect on the legend's. The size is written
// out: a twentieth row fails to compile until it is raised, and a size too large leaves zeroed
// rows with an empty text. The widths have to agree with what drawSample paints, such as 48 for
// sampleLine and 14 for the lost cross.
constexpr std::array<EntryLook, 19> Looks{{
    {Kind::TypeText, "text", 48},
    {Kind::TypeImage, "image", 48},
    {Kind::TypeVideo, "video", 48},
    {Kind::TypeOther, "other type", 48},
    {Kind::Arrival, "arrived (its number)", 12},
    {Kind::Duplicate, "duplicate ignored", 12},
    {Kind::HeldBack, "held back", 40},
    {Kind::Display, "displayed (number in bold)", 4},
    {Kind::Range, "several at one instant", 0},  // the sample is the range's text
    {Kind::Lost, "lost (where it would arrive)", 14},
    {Kind::Request, "resend request", 48},
    {Kind::LastNumber, "last number told", 48},
    {Kind::OwnDisplay, "own message displayed as sent", 20},
    {Kind::Proposal, "place proposed", 48},
    {Kind::Final, "place agreed, told", 48},
    {Kind::Crash, "crashed", 2 * CrashReach},
    {Kind::Down, "down", 48},
    {Kind::Restart, "restarted", RestartWidth},
    {Kind::LostAtDown, "lost at a down process", 2 * LostThereReach},
}};

const EntryLook& lookOf(Kind kind) {
    for (const EntryLook& look : Looks) {
        if (look.kind == kind) return look;
    }
    // A kind without a row gets the first one, so it would be labelled "text".
    return Looks.front();
}

double sampleWidth(Kind kind) {
    // The range's sample is itself text, so its width is measured at the size and weight that
    // drawSample writes it in; the 0 in Looks is not used.
    if (kind == Kind::Range) {
        return textWidth(RangeSample, diagram::NumberSize, true);
    }
    return lookOf(kind).sampleWidth;
}

Kind typeKind(std::string_view type) {
    // Goes through strokeForType so that an entry stands for a stroke the arrows are drawn with:
    // types that share a stroke share its entry, and a stroke of another name counts as the other
    // type.
    const std::string_view name = strokeForType(type).name;
    if (name == "text") return Kind::TypeText;
    if (name == "image") return Kind::TypeImage;
    if (name == "video") return Kind::TypeVideo;
    return Kind::TypeOther;
}

void sampleLine(SvgOut& out, double x, double y, std::string_view colour, double width,
                std::string_view dashes, std::string_view marker) {
    // Runs 48 to the right, the width Looks reserves for line samples. Empty dashes leave the
    // attribute out, which gives a solid line. The marker is referred to by id, so the picture
    // around it must define it.
    out.raw("<line")
        .attr("x1", x)
        .attr("y1", y)
        .attr("x2", x + 48)
        .attr("y2", y)
        .attr("stroke", colour)
        .attr("stroke-width", width);
    if (!dashes.empty()) out.attr("stroke-dasharray", dashes);
    out.raw(" marker-end=\"url(#").raw(marker).raw(")\"/>");
}

// Uses the diagram's own shape function, so sample and mark stay alike. Callers pass x plus the
// reach for the crash and the loss, whose shapes are centred, and plain x for the restart.
void downSample(SvgOut& out, DownMark mark, double x, double y) {
    out.raw("<path").raw(downMarkStyle(mark, false)).raw(" d=\"");
    downMarkShape(out, mark, x, y);
    out.raw("\"/>");
}

// The legend entry of the line that a thing lost at a down process came along:
// its type's for a message, its own for the rest.
std::optional<Kind> lostAlongKind(EventKind sent, std::string_view type) {
    // The message kinds share the entry of their type, as hand-overs and copies are drawn in the
    // type's stroke. Any other send gives nothing, and the loss then adds just its own entry.
    switch (sent) {
        case EventKind::HandOver:
        case EventKind::CopySent:
        case EventKind::CopyResent:
            return typeKind(type);
        case EventKind::ResendRequested:
            return Kind::Request;
        case EventKind::LastSeqSent:
            return Kind::LastNumber;
        case EventKind::ProposalSent:
            return Kind::Proposal;
        case EventKind::FinalSent:
            return Kind::Final;
        default:
            return std::nullopt;
    }
}

// x is the sample's left edge and y the middle of its row. A sample much wider than sampleWidth
// says would run into the text, which starts 10 pixels after it. There is no default, so a kind
// without a case draws no sample.
void drawSample(SvgOut& out, const LegendEntry& entry) {
    const double x = entry.x, y = entry.y;
    switch (entry.kind) {
        case Kind::TypeText:
        case Kind::TypeImage:
        case Kind::TypeVideo:
        case Kind::TypeOther: {
            // The kind's numeric value is the index of its stroke, so the type kinds must keep the
            // values under which typeStrokeAt finds their strokes.
            const TypeStroke& stroke = typeStrokeAt(static_cast<int>(entry.kind));
            sampleLine(out, x, y, stroke.colour, stroke.width, stroke.dashArray, stroke.markerId);
            return;
        }
        case Kind::Arrival:
            out.raw("<circle").attr("cx", x + 6).attr("cy", y).raw(" r=\"6\" fill=\"#000000\"/>");
            return;
        case Kind::Duplicate:
            out.raw("<circle")
                .attr("cx", x + 6)
                .attr("cy", y)
                .raw(" r=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2\"/>");
            return;
        case Kind::HeldBack:
            out.raw("<rect")
                .attr("x", x)
                .attr("y", y - 6)
                .raw(" width=\"40\" height=\"12\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\"/>");
            return;
        case Kind::Display:
            out.raw("<rect")
                .attr("x", x)
                .attr("y", y - 13)
                .raw(" width=\"4\" height=\"26\" fill=\"#000000\"/>");
            return;
        case Kind::Range:
            // SVG takes y as the text's baseline, so 5 below the row's middle brings the digits
            // level with it.
            out.raw("<text")
                .attr("x", x)
                .attr("y", y + 5)
                .attr("font-size", diagram::NumberSize)
                .raw(" font-weight=\"bold\">")
                .raw(RangeSample)
                .raw("</text>");
            return;
        case Kind::Lost:
            // Two strokes in a 14 by 14 box: down to the right, a jump up by 14, then down to the
            // left. With x 100 and y 50 they run from 100,43 to 114,57 and from 114,43 to 100,57.
            out.raw("<path d=\"M")
                .num(x)
                .raw(",")
                .num(y - 7)
                .raw(" l14,14 m0,-14 l-14,14\" stroke=\"#000000\" stroke-width=\"3\"/>");
            return;
        case Kind::Request:
            sampleLine(out, x, y, "#333333", 1.8, "6,4", "qvaro-head-plain");
            return;
        case Kind::LastNumber:
            sampleLine(out, x, y, "#333333", 1.5, "1,4", "qvaro-head-plain");
            return;
        case Kind::OwnDisplay:
            // The bar from x + 8 to x + 12 and the ring share the middle x + 10. Radius 8 plus
            // half the stroke reaches 9 to each side, which fits the width of 20.
            out.raw("<rect")
                .attr("x", x + 8)
                .attr("y", y - 13)
                .raw(" width=\"4\" height=\"26\" fill=\"#000000\"/>");
            out.raw("<circle")
                .attr("cx", x + 10)
                .attr("cy", y)
                .raw(" r=\"8\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>");
            return;
        case Kind::Proposal:
        case Kind::Final: {
            // Asks the same function as the arrows do, so a change of their width or dashes shows
            // here too.
            const ControlStroke& stroke = controlStroke(entry.kind == Kind::Proposal);
            sampleLine(out, x, y, ControlColour, stroke.width, stroke.dashArray,
                       "qvaro-head-plain");
            return;
        }
        case Kind::Crash:
            downSample(out, DownMark::Crash, x + CrashReach, y);
            return;
        case Kind::Down:
            // A piece of lane with the band over it.
            out.raw("<line")
                .attr("x1", x)
                .attr("y1", y)
                .attr("x2", x + 48)
                .attr("y2", y)
                .raw(" stroke=\"#222222\" stroke-width=\"2\"/><path")
                .raw(downBandStyle(false))
                .raw(" d=\"");
            downBandShape(out, x, x + 48, y);
            out.raw("\"/>");
            return;
        case Kind::Restart:
            downSample(out, DownMark::Restart, x, y);
            return;
        case Kind::LostAtDown:
            downSample(out, DownMark::LostThere, x + LostThereReach, y);
            return;
    }
}

}  // namespace

std::string_view legendText(Kind kind) { return lookOf(kind).text; }

namespace {

// Crashes and restarts, and what was lost at a down process with the line it came along.
void addDownKinds(const RunRecord& record, std::set<Kind>& seen) {
    if (!hasDownEvents(record)) return;
    const auto& events = record.events;
    std::vector<std::ptrdiff_t> sends;
    for (std::size_t i = 0; i < events.size(); ++i) {
        switch (events[i].kind) {
            case EventKind::Crashed:
                // A crash brings two entries: its own mark and the band that it starts along the
                // lane.
                seen.insert({Kind::Crash, Kind::Down});
                break;
            case EventKind::Restarted:
                seen.insert(Kind::Restart);
                break;
            case EventKind::LostAtDown: {
                seen.insert(Kind::LostAtDown);
                // Worked out at the first loss and reused for the later ones; a record whose
                // processes went down without losing anything does without it.
                if (sends.empty()) sends = diagramSends(record);
                // This break leaves the switch, not the loop: a loss without a known send keeps
                // the entry of its mark but adds none for a line.
                if (sends[i] == NoEvent) break;
                const RunEvent& sent = events[static_cast<std::size_t>(sends[i])];
                // Where the send carries no type the loss's own decides, just as the diagram picks
                // the stroke of that line.
                const auto along =
                    lostAlongKind(sent.kind, sent.type.empty() ? events[i].type : sent.type);
                if (along) seen.insert(*along);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

std::vector<Kind> legendKinds(const RunRecord& record, const DiagramLayout& layout) {
    // The set drops repeats and sorts by the enum's values, so the numeric order of
    // LegendEntry::Kind is the legend's order.
    std::set<Kind> seen;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        switch (event.kind) {
            case EventKind::Sequenced:
            case EventKind::CopyLost:
                seen.insert(typeKind(event.type));
                break;
            case EventKind::Displayed:
                // An arrival displayed at once draws three things: the line in its type's stroke,
                // the dot and the bar.
                seen.insert({typeKind(event.type), Kind::Arrival, Kind::Display});
                break;
            case EventKind::HeldBack:
                // A sender's own message was brought by no copy, so it has neither line nor dot to
                // explain, just the bar of its wait.
                if (isOwnMessage(record, event)) {
                    seen.insert(Kind::HeldBack);
                    break;
                }
                seen.insert({typeKind(event.type), Kind::Arrival, Kind::HeldBack});
                break;
            case EventKind::DuplicateIgnored:
                seen.insert({typeKind(event.type), Kind::Duplicate});
                break;
            case EventKind::DisplayedFromBuffer:
                seen.insert(Kind::Display);
                break;
            case EventKind::ResendRequestReceived:
                seen.insert(Kind::Request);
                break;
            case EventKind::LastSeqReceived:
                seen.insert(Kind::LastNumber);
                break;
            case EventKind::DisplayedOwn:
                seen.insert(Kind::OwnDisplay);
                break;
            case EventKind::ProposalReceived:
                seen.insert(Kind::Proposal);
                break;
            case EventKind::FinalReceived:
                // The sender's own agreement is no arrow.
                if (!isOwnMessage(record, event)) seen.insert(Kind::Final);
                break;
            default:
                break;
        }
        if (event.kind == EventKind::CopyLost) seen.insert(Kind::Lost);
        // An event that another one draws for belongs to a mark that stands for several, which is
        // what the range explains. Events past the end of drawnBy count as drawing themselves.
        if (i < layout.drawnBy.size() && layout.drawnBy[i] != i) seen.insert(Kind::Range);
    }
    addDownKinds(record, seen);
    return {seen.begin(), seen.end()};
}

double legendEntryWidth(Kind kind) {
    // The gap to the next entry is left out here; layOutLegend adds it after each entry.
    return sampleWidth(kind) + SampleGap + textWidth(legendText(kind), diagram::LegendSize);
}

double layOutLegend(const std::vector<Kind>& kinds, double left, double right, double firstRow,
                    std::vector<LegendEntry>& entries) {
    entries.clear();
    double x = left;
    double y = firstRow;
    for (const Kind kind : kinds) {
        const double width = legendEntryWidth(kind);
        // An entry wraps when it would pass `right`, but the first of a row stays even if it is
        // too wide, as a new row would not help it. From 0 to 300 with three entries 120 wide: the
        // first is at 0, the second at 150 and ends at 270, the third would start at 300 and end
        // at 420, so it goes to 0 in the next row.
        if (x > left && x + width > right) {
            x = left;
            y += diagram::LegendRow;
        }
        entries.push_back({kind, x, y});
        x += width + EntryGap;
    }
    // y is a row's middle, so half a row more is its bottom. Without entries the result lies half
    // a row above the first middle, so an empty legend takes no height.
    return entries.empty() ? firstRow - diagram::LegendRow / 2 : y + diagram::LegendRow / 2;
}

void drawLegend(SvgOut& out, const std::vector<LegendEntry>& entries) {
    for (const LegendEntry& entry : entries) {
        out.raw("<g class=\"legend\">");
        drawSample(out, entry);
        // The text starts after the same sample width that layOutLegend counted. It can be written
        // raw because it comes from Looks, whose texts hold no characters that SVG needs escaped.
        out.raw("<text")
            .attr("x", entry.x + sampleWidth(entry.kind) + SampleGap)
            .attr("y", entry.y + 6)
            .attr("font-size", diagram::LegendSize)
            .raw(">")
            .raw(legendText(entry.kind))
            .raw("</text></g>\n");
    }
}

}  // namespace qvaro
