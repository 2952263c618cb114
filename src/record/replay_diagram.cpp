/*
 * Builds the replay page's version of the diagram and its legend. pageDiagramLayout keeps the
 * horizontal places of layoutDiagram but spaces the lanes anew and drops the room for the message
 * table. renderPageDiagram then stacks three SVG elements of equal size: the lanes, the event
 * marks, and an empty one for labels. They share one coordinate system, so a place in the layout
 * means the same point in each of them.
 */
#include "record/replay_diagram.h"

#include <algorithm>
#include <cmath>

#include "record/diagram_geometry.h"
#include "record/diagram_parts.h"
#include "record/diagram_style.h"

namespace qvaro {
namespace {

constexpr double FirstLane = 44;     // room above it for the display numbers
constexpr double MostLaneGap = 64;   // between two lanes, at most
constexpr double LeastLaneGap = 36;  // and at least
constexpr double LanesHeight = 260;  // what the lanes share, while the gaps allow
constexpr double UnderAxis = 46;     // from the axis line to the bottom: its labels

bool has(const RunRecord& record, EventKind kind) {
    return std::any_of(record.events.begin(), record.events.end(),
                       [kind](const RunEvent& e) { return e.kind == kind; });
}

// One entry: a drawing 44 by 16 pixels (its middle at y 8) and its words.
void legendItem(SvgOut& out, std::string_view drawing, std::string_view words) {
    // The drawing is markup itself, so it has to fit the 44 by 16 box and be well-formed; it goes
    // in as it stands.
    out.raw("<li><svg width=\"44\" height=\"16\" viewBox=\"0 0 44 16\" aria-hidden=\"true\">")
        .raw(drawing)
        .raw("</svg>")
        .raw(words)
        .raw("</li>");
}

// The shaft ends at x 34, just past the base of the head at 32, so no gap shows between them; the
// tip is at 43. Without dashes the attribute is left out and the line is solid.
std::string arrowSample(std::string_view colour, double width, std::string_view dashes) {
    SvgOut out;
    out.raw("<line x1=\"1\" y1=\"8\" x2=\"34\" y2=\"8\"")
        .attr("stroke", colour)
        .attr("stroke-width", width);
    if (!dashes.empty()) out.attr("stroke-dasharray", dashes);
    out.raw("/><path d=\"M32,3 L43,8 L32,13 z\"").attr("fill", colour).raw("/>");
    return std::move(out.text);
}

}  // namespace

DiagramLayout pageDiagramLayout(const RunRecord& record) {
    DiagramLayout layout = layoutDiagram(record);
    const std::size_t lanes = layout.laneY.size();
    // The lanes share LanesHeight within the two limits: 3 lanes would get 130 and are held to 64,
    // 6 lanes get 52, and 10 lanes would get 28.9 and are raised to 36, so many lanes make the
    // diagram taller. Counting at least 2 lanes avoids a division by zero.
    const double gap =
        std::clamp(LanesHeight / static_cast<double>(std::max<std::size_t>(lanes, 2) - 1),
                   LeastLaneGap, MostLaneGap);
    for (std::size_t t = 0; t < lanes; ++t) {
        layout.laneY[t] = FirstLane + gap * static_cast<double>(t);
    }
    layout.plotTop = FirstLane;
    layout.plotBottom = lanes > 0 ? layout.laneY.back() : FirstLane;
    // The height from layoutDiagram includes the message table, which is not drawn here, so it is
    // computed again from the last lane.
    layout.height = std::ceil(layout.plotBottom + diagram::AxisGap + UnderAxis);
    return layout;
}

namespace {

// An <svg> element as large as the diagram, with the diagram's coordinates.
void openSvg(SvgOut& out, const DiagramLayout& layout, std::string_view attributes) {
    // The attributes follow the version directly, so they must begin with a blank. The viewBox
    // equals the size in pixels, which makes one unit one pixel.
    out.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"")
        .raw(attributes)
        .raw(" width=\"")
        .integer(static_cast<std::int64_t>(layout.width))
        .raw("\" height=\"")
        .integer(static_cast<std::int64_t>(layout.height))
        .raw("\" viewBox=\"0 0 ")
        .integer(static_cast<std::int64_t>(layout.width))
        .raw(" ")
        .integer(static_cast<std::int64_t>(layout.height))
        .raw("\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n");
}

}  // namespace

std::string renderPageDiagram(const RunRecord& record, const DiagramLayout& layout) {
    SvgOut out;
    out.text.reserve(4096 + record.events.size() * 120);
    // Only this element gets the id, because an id must be unique within the HTML page that holds
    // all three.
    openSvg(out, layout, " id=\"qvaro-diagram\" class=\"qvaro-diagram\"");
    out.raw("<title>Space-time diagram of the run</title>\n");
    drawDefinitions(out);
    out.raw("<rect class=\"background\" x=\"0\" y=\"0\"")
        .attr("width", layout.width)
        .attr("height", layout.height)
        .raw(" fill=\"#ffffff\"/>\n");
    drawLanesAndAxis(out, record, layout);
    out.raw("</svg>\n");
    // The marks over the lanes, in a layer that the page clips; their labels get a
    // layer of their own from the page.
    out.raw("<div id=\"qv-marks\" class=\"reveal\">");
    // This layer has no background rectangle, so the lanes below show through between the marks.
    openSvg(out, layout, " aria-hidden=\"true\"");
    drawEventMarks(out, record, layout, MarkElements::MergedByLook);
    out.raw("</svg></div>\n<div id=\"qv-labels\" class=\"reveal\">");
    openSvg(out, layout, " aria-hidden=\"true\"");
    out.raw("</svg></div>");
    return std::move(out.text);
}

std::string renderPageLegend(const RunRecord& record) {
    SvgOut out;
    out.raw("<ul class=\"legend\" aria-label=\"Legend\">");
    for (int k = 0; k < 3; ++k) {
        const TypeStroke& stroke = typeStrokeAt(k);
        legendItem(out, arrowSample(stroke.colour, stroke.width, stroke.dashArray), stroke.name);
    }
    legendItem(out, "<circle cx=\"22\" cy=\"8\" r=\"6\" fill=\"#000000\"/>", "arrived");
    // The hatch is looked up by its id, so the page that shows the legend must also contain an
    // element that defines it.
    legendItem(out,
               "<rect x=\"2\" y=\"1\" width=\"40\" height=\"14\" fill=\"url(#qvaro-hatch)\" "
               "stroke=\"#333333\"/>",
               "held back");
    legendItem(out, "<rect x=\"20\" y=\"0\" width=\"4\" height=\"16\" fill=\"#000000\"/>",
               "displayed");
    // The entries from here on appear only if the run has an event of that kind; the ones above
    // are always listed.
    if (has(record, EventKind::CopyLost)) {
        legendItem(out,
                   "<path d=\"M15,1 l14,14 m0,-14 l-14,14\" stroke=\"#000000\" "
                   "stroke-width=\"3\"/>",
                   "lost");
    }
    if (has(record, EventKind::ResendRequested)) {
        legendItem(out, arrowSample("#333333", 1.8, "6,4"), "resend request");
    }
    if (has(record, EventKind::LastSeqSent)) {
        legendItem(out, arrowSample("#333333", 1.5, "1,4"), "last number");
    }
    out.raw("</ul>");
    return std::move(out.text);
}

}  // namespace qvaro
