/*
 * Writes the parts of the run diagram that surround the event marks: shared definitions, heading
 * with legend, lanes with the time axis, and the message table. Each draw function appends SVG
 * text to the caller's SvgOut, and SVG paints later elements over earlier ones, so the order of
 * calls decides what covers what. The definitions carry ids that the legend here, and the arrows
 * and bars of the event marks, refer to by `url(#...)`. Lanes, axis and table take their positions
 * from the DiagramLayout, while heading and legend stand at fixed coordinates. Helpers in the
 * unnamed namespace turn tasks, words and pauses into the short texts shown.
 */
#include "record/diagram_parts.h"

#include <algorithm>

#include "console/format.h"
#include "record/diagram_geometry.h"
#include "record/diagram_style.h"
#include "record/xml_text.h"

namespace qvaro {

namespace {

// Centre line of the legend's symbols; their labels have the baseline 6 pixels lower.
constexpr double LegendY = 104;
constexpr std::size_t WordCellCharacters = 40;

// The name at the left end of a lane. The lane's index in `laneY` is passed in as the task, so
// lanes must stand in task order.
std::string laneName(int task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "Sequencer";
    return "User " + std::to_string(userOfTask(task));
}

// One event of these three kinds is enough. A resend request or a last-number message therefore
// brings the "lost" and "resend request" legend entries even when no copy was lost.
bool recordHasLosses(const RunRecord& record) {
    return std::any_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::CopyLost || e.kind == EventKind::ResendRequested ||
               e.kind == EventKind::LastSeqSent;
    });
}

// The cleaned word cut to `limit` characters, an ellipsis marking the cut.
std::string shortWord(std::string_view word, std::size_t limit) {
    // Cleaning comes before counting, so the limit applies to what is really shown.
    const std::string clean = cleanText(word);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10 and are passed over, so only the first
        // byte of a character counts and a cut never falls inside one.
        if ((static_cast<unsigned char>(clean[i]) & 0xC0) == 0x80) continue;
        // Reached only at the start of a character beyond the limit: with a limit of 40, a word of
        // 40 characters stays whole, and one of 41 becomes its first 40 and the ellipsis.
        if (characters == limit) return clean.substr(0, i) + "\xE2\x80\xA6";
        ++characters;
    }
    return clean;
}

// Nanoseconds to seconds for the table's pause column: 500,000,000 becomes 0.5 before it is
// written.
std::string pauseText(std::int64_t nanos) {
    return naturalNumber(static_cast<double>(nanos) / 1e9);
}

// One arrow of the legend, 48 pixels long, with the stroke's name beside it. It uses the same
// colour, width, dashes and marker as the real arrows, so a changed TypeStroke changes both.
void legendLine(SvgOut& out, double x, const TypeStroke& stroke) {
    out.raw("<g class=\"legend\"><line")
        .attr("x1", x)
        .attr("y1", LegendY)
        .attr("x2", x + 48)
        .attr("y2", LegendY)
        .attr("stroke", stroke.colour)
        .attr("stroke-width", stroke.width);
    // The line's tag is still open here, so the dashes must be added before the "/>" below; a
    // solid stroke gets no attribute at all.
    if (!stroke.dashArray.empty()) out.attr("stroke-dasharray", stroke.dashArray);
    out.attr("marker-end", "url(#" + std::string(stroke.markerId) + ")")
        .raw("/><text")
        .attr("x", x + 60)
        .attr("y", LegendY + 6)
        .raw(" font-size=\"17\">")
        .raw(stroke.name)
        .raw("</text></g>\n");
}

// Writes the label and also closes the legend group, which the caller must have opened together
// with the symbol. Calling it without an open group would unbalance the XML.
void legendText(SvgOut& out, double x, std::string_view label) {
    out.raw("<text")
        .attr("x", x)
        .attr("y", LegendY + 6)
        .raw(" font-size=\"17\">")
        .raw(label)
        .raw("</text></g>\n");
}

}  // namespace

void drawDefinitions(SvgOut& out) {
    out.raw("<defs>\n");
    // One arrowhead per stroke, because the head's fill is fixed in the marker and does not follow
    // the line's colour. `refX` 10 puts the tip exactly on the line's end.
    for (int k = 0; k < TypeStrokeCount; ++k) {
        const TypeStroke& stroke = typeStrokeAt(k);
        out.raw("<marker")
            .attr("id", stroke.markerId)
            .raw(
                " viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerUnits=\"userSpaceOnUse\" "
                "markerWidth=\"14\" markerHeight=\"14\" orient=\"auto\"><path d=\"M0,0 L10,5 "
                "L0,10 z\"")
            .attr("fill", stroke.colour)
            .raw("/></marker>\n");
    }
    // The head for resend requests and last-number messages. Its size of 12, and the 14 of the
    // markers above, are repeated as numbers where merged arrowheads are drawn, so they must
    // change together.
    out.raw(
        "<marker id=\"qvaro-head-plain\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
        "markerUnits=\"userSpaceOnUse\" markerWidth=\"12\" markerHeight=\"12\" "
        "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#333333\"/></marker>\n");
    // The hatching of held-back bars, used by the legend and by the bars themselves under this id.
    out.raw(
        "<pattern id=\"qvaro-hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"8\" height=\"8\" fill=\"#e4e4e4\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"8\" stroke=\"#777777\" "
        "stroke-width=\"3\"/></pattern>\n");
    out.raw("</defs>\n");
}

void drawHeading(SvgOut& out, const RunRecord& record, const DiagramLayout& layout) {
    const RunInfo& info = record.info;
    // Three messages to one user with seed 7 read "Ordered delivery: 3 messages to 1 user, seed
    // 7"; seed and speed are added only when the record has them.
    std::string heading =
        formatText("Ordered delivery: %d %s to %d %s",
                   {info.messages.size(), info.messages.size() == 1 ? "message" : "messages",
                    info.users, info.users == 1 ? "user" : "users"});
    if (info.seed) heading += formatText(", seed %d", {*info.seed});
    if (info.speed) heading += formatText(", speed %v", {*info.speed});
    out.raw("<text class=\"heading\" x=\"24\" y=\"48\" font-size=\"28\" font-weight=\"bold\">")
        .escaped(heading)
        .raw("</text>\n");
    out.raw("<text x=\"24\" y=\"76\" font-size=\"16\" fill=\"#333333\">")
        .raw(
            "Time runs left to right; each arrow is a message from the instant it left to the "
            "instant it arrived.</text>\n");

    // `x` walks along the legend, each entry adding its own fixed width: three arrows of 150 lead
    // from 24 to 474, "arrived" then to 594. A longer label needs a larger step.
    double x = 24;
    for (int k = 0; k < 3; ++k) {
        legendLine(out, x, typeStrokeAt(k));
        x += 150;
    }
    // From here on the symbols copy the look of the event marks by hand: dot of radius 6, hatched
    // bar, upright bar of 4 by 26.
    out.raw("<g class=\"legend\"><circle")
        .attr("cx", x + 6)
        .attr("cy", LegendY)
        .raw(" r=\"6\" fill=\"#000000\"/>");
    legendText(out, x + 20, "arrived");
    x += 120;
    out.raw("<g class=\"legend\"><rect")
        .attr("x", x)
        .attr("y", LegendY - 9)
        .raw(" width=\"40\" height=\"18\" fill=\"url(#qvaro-hatch)\" stroke=\"#333333\"/>");
    legendText(out, x + 50, "held back");
    x += 160;
    out.raw("<g class=\"legend\"><rect")
        .attr("x", x)
        .attr("y", LegendY - 13)
        .raw(" width=\"4\" height=\"26\" fill=\"#000000\"/>");
    legendText(out, x + 14, "displayed (seq)");
    x += 180;
    if (recordHasLosses(record)) {
        // With `x` at 934 the cross goes from (934,97) to (948,111), jumps up to (948,97) and ends
        // at (934,111), which centres it on LegendY.
        out.raw("<g class=\"legend\"><path")
            .raw(" d=\"M")
            .num(x)
            .raw(",")
            .num(LegendY - 7)
            .raw(" l14,14 m0,-14 l-14,14\" stroke=\"#000000\" stroke-width=\"3\"/>");
        legendText(out, x + 24, "lost");
        x += 90;
        out.raw("<g class=\"legend\"><line")
            .attr("x1", x)
            .attr("y1", LegendY)
            .attr("x2", x + 48)
            .attr("y2", LegendY)
            .raw(
                " stroke=\"#333333\" stroke-width=\"1.8\" stroke-dasharray=\"6,4\" "
                "marker-end=\"url(#qvaro-head-plain)\"/>");
        legendText(out, x + 60, "resend request");
    }
    (void)layout;
}

void drawLanesAndAxis(SvgOut& out, const RunRecord& record, const DiagramLayout& layout) {
    // The distance of the first two lanes stands for all of them; 80 replaces it when there are
    // fewer than two.
    const double gap = layout.laneY.size() > 1 ? layout.laneY[1] - layout.laneY[0] : 80;
    // Names shrink with crowded lanes: a gap of 84 gives 42, held to 20, while a gap of 20 gives
    // 10 and none goes below 6.
    const double nameSize = std::clamp(gap * 0.5, 6.0, 20.0);
    const double axisY = layout.plotBottom + diagram::AxisGap;

    // Grid lines first, under everything.
    const std::vector<AxisTick> ticks = axisTicks(record, layout);
    // The grid and the axis labels below use the same ticks, so each grid line ends exactly at its
    // label's mark.
    out.raw("<g class=\"grid\" stroke=\"#d8d8d8\" stroke-width=\"1\">\n");
    for (const AxisTick& tick : ticks) {
        out.raw("<line")
            .attr("x1", tick.x)
            .attr("y1", layout.plotTop - 30)
            .attr("x2", tick.x)
            .attr("y2", axisY)
            .raw("/>\n");
    }
    out.raw("</g>\n");

    // Lines reach a little past the plot on both sides. The name's baseline lies 0.35 of its size
    // below the lane, 7 pixels at size 20, so that the text looks centred on it.
    for (std::size_t t = 0; t < layout.laneY.size(); ++t) {
        const double y = layout.laneY[t];
        out.raw("<g class=\"lane\"")
            .raw(" data-task=\"")
            .integer(static_cast<std::int64_t>(t))
            .raw("\"><line")
            .attr("x1", layout.plotLeft - 8)
            .attr("y1", y)
            .attr("x2", layout.plotRight + 16)
            .attr("y2", y)
            .raw(" stroke=\"#222222\" stroke-width=\"2\"/><text")
            .attr("x", layout.plotLeft - 18)
            .attr("y", y + nameSize * 0.35)
            .attr("font-size", nameSize)
            .raw(" font-weight=\"bold\" text-anchor=\"end\">")
            .raw(laneName(static_cast<int>(t)))
            .raw("</text></g>\n");
    }

    out.raw("<g class=\"axis\"><line")
        .attr("x1", layout.plotLeft)
        .attr("y1", axisY)
        .attr("x2", layout.plotRight + 16)
        .attr("y2", axisY)
        .raw(" stroke=\"#000000\" stroke-width=\"2\"/>\n");
    for (const AxisTick& tick : ticks) {
        out.raw("<line")
            .attr("x1", tick.x)
            .attr("y1", axisY)
            .attr("x2", tick.x)
            .attr("y2", axisY + 9)
            .raw(" stroke=\"#000000\" stroke-width=\"2\"/><text")
            .attr("x", tick.x)
            .attr("y", axisY + 30)
            .raw(" font-size=\"17\" text-anchor=\"middle\">")
            .raw(tick.label)
            .raw("</text>\n");
    }
    out.raw("<text")
        .attr("x", layout.plotLeft - 18)
        .attr("y", axisY + 30)
        .raw(" font-size=\"17\" text-anchor=\"end\" font-style=\"italic\">seconds</text>\n</g>\n");
}

void drawMessageTable(SvgOut& out, const RunRecord& record, const DiagramLayout& layout) {
    const auto& messages = record.info.messages;
    // Baseline of the column headings; the title stands 34 pixels above it and the rows follow
    // below.
    const double top = tableTop(layout);
    // Numbers and pauses end at their x, types and words begin at theirs.
    constexpr double NumberX = 80, TypeX = 100, WordX = 200, PauseX = 760;
    out.raw("<g class=\"messages\" font-size=\"17\">\n");
    out.raw("<text x=\"24\"")
        .attr("y", top - 34)
        .raw(" font-size=\"20\" font-weight=\"bold\">Messages</text>\n");
    out.raw("<g font-weight=\"bold\"><text")
        .attr("x", NumberX)
        .attr("y", top)
        .raw(" text-anchor=\"end\">No.</text><text")
        .attr("x", TypeX)
        .attr("y", top)
        .raw(">Type</text><text")
        .attr("x", WordX)
        .attr("y", top)
        .raw(">Word</text><text")
        .attr("x", PauseX)
        .attr("y", top)
        .raw(" text-anchor=\"end\">Pause before (s)</text></g>\n");
    // The note takes the place of the first row, since the loop below then has nothing to draw.
    if (messages.empty()) {
        out.raw("<text")
            .attr("x", TypeX)
            .attr("y", top + diagram::RowHeight)
            .raw(">No messages.</text>\n");
    }
    const std::size_t shown = std::min(messages.size(), diagram::TableRows);
    for (std::size_t k = 0; k < shown; ++k) {
        const ScenarioRow& row = messages[k];
        // Row 0 lies one RowHeight below the headings, so the headings keep their own line.
        const double y = top + diagram::RowHeight * static_cast<double>(k + 1);
        out.raw("<g class=\"message-row\">");
        // The title receives the whole word, while the cell shows it cut.
        out.title(formatText("Message %d, %s, %s", {k + 1, row.type, row.word}));
        // Messages 1, 3, 5 and so on get a shaded band, written before the texts so that it lies
        // behind them. Its height equals RowHeight, and it runs from 24 to 768, 8 past the pauses.
        if (k % 2 == 0) {
            out.raw("<rect x=\"24\"")
                .attr("y", y - 19)
                .attr("width", PauseX - 24 + 8)
                .raw(" height=\"26\" fill=\"#f0f0f0\"/>");
        }
        out.raw("<text")
            .attr("x", NumberX)
            .attr("y", y)
            .raw(" text-anchor=\"end\">")
            .integer(static_cast<std::int64_t>(k + 1))
            .raw("</text><text")
            .attr("x", TypeX)
            .attr("y", y)
            .raw(">")
            .escaped(row.type)
            .raw("</text><text")
            .attr("x", WordX)
            .attr("y", y)
            .raw(" xml:space=\"preserve\">")
            .escaped(shortWord(row.word, WordCellCharacters))
            .raw("</text><text")
            .attr("x", PauseX)
            .attr("y", y)
            .raw(" text-anchor=\"end\">")
            .raw(pauseText(row.pause))
            .raw("</text></g>\n");
    }
    // With 250 messages the rows stop at 200 and the note, on the line a 201st row would take,
    // counts the other 50.
    if (messages.size() > shown) {
        out.raw("<text")
            .attr("x", TypeX)
            .attr("y", top + diagram::RowHeight * static_cast<double>(shown + 1))
            .raw(" font-style=\"italic\">")
            .escaped(formatText("… and %d more messages, not listed here (the first %d are).",
                                {messages.size() - shown, shown}))
            .raw("</text>\n");
    }
    out.raw("</g>\n");
}

}  // namespace qvaro
