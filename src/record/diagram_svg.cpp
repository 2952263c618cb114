/*
 * Turns a recorded run into an SVG picture in two stages: layoutDiagram computes the coordinates,
 * then renderDiagramSvgElement writes the markup from them. Horizontal places come from the
 * events' instants, kept apart and fitted to a bounded width; vertical places come from the number
 * of tasks. The layout must belong to the record being rendered, since eventX is indexed like
 * record.events.
 */
#include "record/diagram_svg.h"

#include <algorithm>
#include <cmath>

#include "record/diagram_geometry.h"
#include "record/diagram_parts.h"
#include "record/record_bounds.h"

namespace qvaro {

namespace {

// Two tasks come on top of the users, so 3 users give 5 lanes. An event with a higher slot raises
// the count, so it has a lane even if the recorded user count is too low.
int taskCount(const RunRecord& record) {
    int tasks = std::clamp(record.info.users, 0, MaxRecordTasks - 2) + 2;
    for (const RunEvent& event : record.events) {
        tasks = std::max(tasks, static_cast<int>(taskSlot(event.task)) + 1);
    }
    return tasks;
}

// x of every event before fitting: the instant at `pixelsPerSecond`, pushed right just
// enough that events close in time (equal instants above all) stand CloseGap apart.
// Pushing moves every later event too, so x stays monotone in the instant.
std::vector<double> unfittedX(const RunRecord& record, double pixelsPerSecond, double& span) {
    std::vector<double> x(record.events.size(), 0.0);
    const std::int64_t origin = axisOrigin(record);
    double previous = 0;
    double shift = 0;
    bool first = true;
    for (std::size_t i : eventsByInstant(record)) {
        const double plain = secondsBetween(origin, record.events[i].instant) * pixelsPerSecond;
        // With 100 pixels per second and, say, a CloseGap of 10, events at 1.00, 1.00 and 1.05 s
        // land on 100, 110 and 120. The shift is then 15, so an event at 3 s lands on 315: a push
        // is carried on, not taken back.
        const double here = first ? plain : std::max(plain + shift, previous + diagram::CloseGap);
        shift = here - plain;
        x[i] = here;
        previous = here;
        first = false;
    }
    span = previous;
    return x;
}

// Seconds from the axis' origin to the last event.
double timeSpan(const RunRecord& record) {
    std::int64_t last = 0;
    for (const RunEvent& event : record.events) last = std::max(last, event.instant);
    return secondsBetween(axisOrigin(record), last);
}

}  // namespace

DiagramLayout layoutDiagram(const RunRecord& record) {
    using namespace diagram;
    DiagramLayout layout;
    double span = 0;
    std::vector<double> x = unfittedX(record, PixelsPerSecond, span);
    // A short run gets more pixels per second rather than wider gaps between equal instants.
    const double seconds = timeSpan(record);
    const double pushed = span - seconds * PixelsPerSecond;
    // The pushes are set aside and the rest of MinPlot is shared out over the seconds: if MinPlot
    // were 600, 2 s with 40 pixels of pushes would get 280 per second. The conditions prevent a
    // division by zero and leave time more than half the width.
    if (span < MinPlot && seconds > 0 && pushed < MinPlot / 2) {
        x = unfittedX(record, (MinPlot - pushed) / seconds, span);
    }
    // Fitted to the width by one factor: pushes scale with it, so the order holds.
    const double plot = std::clamp(span, MinPlot, MaxPlot);
    // The span is 0 without events or with all of them at the origin; the plot still gets MinPlot.
    const double factor = span > 0 ? plot / span : 1.0;
    layout.plotLeft = PlotLeft;
    layout.plotRight = PlotLeft + plot;
    layout.eventX.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) layout.eventX[i] = PlotLeft + x[i] * factor;
    layout.width = std::ceil(layout.plotRight + RightRoom);

    const int tasks = taskCount(record);
    const double gap = std::min(LaneGap, LanesMaxHeight / std::max(tasks - 1, 1));
    for (int t = 0; t < tasks; ++t) layout.laneY.push_back(PlotTop + gap * t);
    layout.plotTop = PlotTop;
    layout.plotBottom = layout.laneY.back();

    const std::size_t rows = std::min(record.info.messages.size(), TableRows);
    const bool more = record.info.messages.size() > TableRows;
    layout.height = std::ceil(
        tableTop(layout) + RowHeight * static_cast<double>(rows + 1 + (more ? 1 : 0)) + BottomRoom);
    return layout;
}

std::string renderDiagramSvgElement(const RunRecord& record, const DiagramLayout& layout,
                                    MarkElements elements) {
    SvgOut out;
    out.text.reserve(4096 + record.events.size() * 260 +
                     std::min(record.info.messages.size(), diagram::TableRows) * 300);
    out.raw(
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" id=\"qvaro-diagram\" "
           "class=\"qvaro-diagram\"")
        .raw(" width=\"")
        .integer(static_cast<std::int64_t>(layout.width))
        .raw("\" height=\"")
        .integer(static_cast<std::int64_t>(layout.height))
        .raw("\" viewBox=\"0 0 ")
        .integer(static_cast<std::int64_t>(layout.width))
        .raw(" ")
        .integer(static_cast<std::int64_t>(layout.height))
        .raw("\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n");
    out.raw("<title>Space-time diagram of the run</title>\n");
    drawDefinitions(out);
    out.raw("<rect class=\"background\" x=\"0\" y=\"0\"")
        .attr("width", layout.width)
        .attr("height", layout.height)
        .raw(" fill=\"#ffffff\"/>\n");
    drawHeading(out, record, layout);
    drawLanesAndAxis(out, record, layout);
    drawEventMarks(out, record, layout, elements);
    drawMessageTable(out, record, layout);
    out.raw("</svg>");
    // A member of a local is not moved implicitly, so without std::move the whole text would be
    // copied.
    return std::move(out.text);
}

std::string renderDiagramSvg(const RunRecord& record) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           renderDiagramSvgElement(record, layoutDiagram(record)) + "\n";
}

}  // namespace qvaro
