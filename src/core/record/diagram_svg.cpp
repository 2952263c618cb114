/*
 * Turns a run record into an SVG picture in two stages: layoutDiagram works out positions as
 * numbers, and the render functions turn them into markup. DiagramLayout carries all the state
 * between the two, so one layout can serve several uses. Inside the layout the order matters: the
 * time scale and x positions come first, then lanes and mark stacks counted from y = 0, then the
 * heading and legend, whose height finally shifts everything below them down. For several runs to
 * be compared, sharedTimeScale comes first and yields the options to lay each of them out with.
 */
#include "core/record/diagram_svg.h"

#include <algorithm>
#include <cmath>

#include "core/record/diagram_geometry.h"
#include "core/record/diagram_labels.h"
#include "core/record/diagram_legend.h"
#include "core/record/diagram_parts.h"
#include "core/record/diagram_stacking.h"
#include "core/record/record_bounds.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// Wide enough for the table of messages under the lanes.
constexpr double FullMinWidth = 800;
constexpr double TitleLineGap = 34;
constexpr double CaptionLineGap = 20;
constexpr double LanesOnlyBottom = 44;  // under the axis: its labels

// Starts from the declared users plus two for Main and the Sequencer, then grows until every
// event's slot lies below the count. With 3 users it is 5, and an event in slot 6 raises it to 7.
// A negative number of users counts as 0.
int taskCount(const RunRecord& record) {
    int tasks = std::clamp(record.info.users, 0, MaxRecordTasks - 2) + 2;
    for (const RunEvent& event : record.events) {
        tasks = std::max(tasks, static_cast<int>(taskSlot(event.task)) + 1);
    }
    return tasks;
}

// The tasks drawn as lanes, top to bottom. Every task up to the last one has a lane,
// but in a run with a standby: its lane comes right after the Sequencer's, and the
// users it does not have (between its last user and the standby's task) have none.
std::vector<TaskIndex> laneOrder(const RunRecord& record) {
    const int tasks = taskCount(record);
    std::vector<TaskIndex> lanes;
    if (!record.info.standby.has_value()) {
        for (int t = 0; t < tasks; ++t) lanes.push_back(t);
        return lanes;
    }
    // Indexing by an event's slot stays in range because taskCount has already looked at the same
    // events.
    std::vector<bool> logged(static_cast<std::size_t>(tasks), false);
    for (const RunEvent& event : record.events) logged[taskSlot(event.task)] = true;
    lanes = {MainTask, SequencerTask, StandbyTask};
    const int users = std::clamp(record.info.users, 0, MaxRecordTasks - 2);
    for (int t = userTask(1); t < tasks; ++t) {
        if (t == StandbyTask) continue;
        // A user beyond the declared number still gets a lane if it logged an event; without one
        // its marks would land on the last lane.
        if (userOfTask(t) <= users || logged[static_cast<std::size_t>(t)]) lanes.push_back(t);
    }
    return lanes;
}

std::string titleText(const RunInfo& info, bool nameOrder) {
    // Appended piece by piece: "(" + std::string gives the MinGW release build a
    // false -Wrestrict.
    std::string order;
    if (nameOrder || info.order != OrderName::Sequencer)
        order.append(" (").append(orderNameText(info.order)).append(")");
    // The order text is either empty or brings its own leading space, so the format has none
    // before %s. One message, three users and seed 7 give "Ordered delivery: 1 message to 3 users,
    // seed 7".
    std::string title =
        formatText("Ordered delivery%s: %d %s to %d %s",
                   {order, info.messages.size(), info.messages.size() == 1 ? "message" : "messages",
                    info.users, info.users == 1 ? "user" : "users"});
    if (info.seed) title += formatText(", seed %d", {*info.seed});
    if (info.speed) title += formatText(", speed %v", {*info.speed});
    return title;
}

std::string captionText(double pixelsPerSecond) {
    // Whole pixels from 10 up, two decimals below, so that a small scale is not shown as 0 or 1:
    // 42.7 reads 43, while 0.456 reads 0.46.
    const double shown = pixelsPerSecond >= 10 ? std::round(pixelsPerSecond)
                                               : std::round(pixelsPerSecond * 100) / 100;
    return formatText(
        "Time runs left to right, %v pixels a second everywhere; each arrow is a message from "
        "the instant it left to the instant it arrived.",
        {shown});
}

// Fewer, lighter strokes where many arrows share the plot: copies per 100 pixels.
double arrowScaleFor(const RunRecord& record, double plotWidth) {
    const auto arrows =
        std::count_if(record.events.begin(), record.events.end(), [](const auto& e) {
            return e.kind == EventKind::CopySent || e.kind == EventKind::CopyResent;
        });
    // The divisor is at least 1, so a plot of no width does not divide by zero.
    const double perHundred = static_cast<double>(arrows) / std::max(plotWidth / 100, 1.0);
    // Up to 3 copies per 100 pixels keep full strokes. 60 copies over 1000 pixels are 6 per 100
    // and give 0.5; from about 8.6 per 100 the scale stays at 0.35. The tiny lower bound covers a
    // run without copies.
    return std::clamp(3 / std::max(perHundred, 1e-9), 0.35, 1.0);
}

}  // namespace

DiagramLayout layoutDiagram(const RunRecord& record, const DiagramOptions& options) {
    using namespace diagram;
    DiagramLayout layout;
    layout.lanesOnly = options.lanesOnly;
    layout.sequencerUnused =
        record.info.order != OrderName::Sequencer ||
        std::any_of(record.events.begin(), record.events.end(),
                    [](const RunEvent& e) { return e.kind == EventKind::SequencerUnused; });
    const double target = std::clamp(options.targetWidth, MinTargetWidth, MaxSide);
    // The requested origin can only move the axis start earlier, so no event the run has before it
    // is cut off.
    layout.origin = std::min(axisOrigin(record), options.origin);
    const double seconds =
        std::max(secondsBetween(layout.origin, lastInstant(record)), options.spanSeconds);
    // Zero, a negative value, NaN and infinity all mean that the scale is fitted to the target
    // width instead.
    const bool givenScale = options.pixelsPerSecond > 0 && std::isfinite(options.pixelsPerSecond);
    layout.pixelsPerSecond =
        givenScale ? options.pixelsPerSecond : pixelsPerSecondFor(seconds, target);
    // A run without duration and without a given scale would have a plot of zero width, so it
    // takes what the target leaves between the margins.
    const double plot =
        seconds > 0 || givenScale ? seconds * layout.pixelsPerSecond : target - Margins;
    layout.plotLeft = PlotLeft;
    layout.plotRight = PlotLeft + plot;
    layout.width = std::min(std::ceil(layout.plotRight + RightRoom), MaxSide);
    if (!options.lanesOnly) layout.width = std::max(layout.width, FullMinWidth);
    layout.eventX.reserve(record.events.size());
    for (const RunEvent& event : record.events) {
        layout.eventX.push_back(PlotLeft + secondsBetween(layout.origin, event.instant) *
                                               layout.pixelsPerSecond);
    }

    // Lanes from y = 0 first: the marks' stacks decide whether the legend explains a
    // range, and the legend how far down the lanes start.
    layout.standby = record.info.standby.has_value();
    layout.lanes = laneOrder(record);
    const int laneCount = static_cast<int>(layout.lanes.size());
    // Many lanes squeeze the gap so that together they stay within LanesMaxHeight, even when the
    // caller asked for a larger one. The inner max keeps the divisor above zero.
    const double gap = std::min(options.laneGap > 0 ? options.laneGap : LaneGap,
                                LanesMaxHeight / std::max(laneCount - 1, 1));
    // laneY is indexed by task, not by row, so it must also reach the highest task in lanes: the
    // standby's lane is added even if taskCount stops short of it.
    const int slots = std::max(taskCount(record),
                               *std::max_element(layout.lanes.begin(), layout.lanes.end()) + 1);
    // Every slot first gets the last lane's y, and the loop then overwrites those that have a
    // lane. A task without one therefore still has a valid y.
    layout.laneY.assign(static_cast<std::size_t>(slots), gap * (laneCount - 1));
    for (int row = 0; row < laneCount; ++row)
        layout.laneY[static_cast<std::size_t>(layout.lanes[static_cast<std::size_t>(row)])] =
            gap * row;
    layout.plotBottom = gap * (laneCount - 1);
    stackMarks(record, layout);

    double top = 0;
    if (!options.lanesOnly) {
        const double room = layout.width - 48;
        layout.headingLines =
            wrapText(titleText(record.info, options.nameOrder), TitleSize, room, true);
        layout.captionLines = wrapText(captionText(layout.pixelsPerSecond), CaptionSize, room);
        const double titleBottom =
            HeadingTop + TitleLineGap * static_cast<double>(layout.headingLines.size() - 1);
        const double captionBottom =
            titleBottom + 28 + CaptionLineGap * static_cast<double>(layout.captionLines.size() - 1);
        // The legend starts below the last caption line, and the value returned becomes the top
        // from which the lanes are measured.
        top = layOutLegend(legendKinds(record, layout), 24, layout.width - 24,
                           captionBottom + 14 + LegendRow / 2, layout.legend);
    }
    layout.plotTop = top + LabelRoomAbove;
    // The lanes and marks were placed from y = 0, so both move by the same amount here. axisY and
    // tableTop derive from plotBottom and must be set after its shift.
    for (double& y : layout.laneY) y += layout.plotTop;
    for (double& y : layout.eventY) y += layout.plotTop;
    layout.plotBottom += layout.plotTop;
    layout.axisY = layout.plotBottom + AxisGap;

    if (options.lanesOnly) {
        layout.height = std::ceil(layout.axisY + LanesOnlyBottom);
    } else {
        layout.tableTop = layout.plotBottom + TableGap;
        const std::size_t rows = std::min(record.info.messages.size(), TableRows);
        const bool more = record.info.messages.size() > TableRows;
        const std::size_t notes = unsentNotes(record).size();
        // Besides the messages shown, rows are counted for the heading, for a remainder beyond
        // TableRows and for each unsent note. Two messages and one note make 2 + 1 + 0 + 1 = 4
        // rows.
        layout.height = std::ceil(
            layout.tableTop + RowHeight * static_cast<double>(rows + 1 + (more ? 1 : 0) + notes) +
            BottomRoom);
    }
    layout.arrowScale = arrowScaleFor(record, plot);
    placeLabels(record, layout);
    return layout;
}

DiagramOptions sharedTimeScale(const std::vector<const RunRecord*>& records, DiagramOptions look,
                               bool sameWidth) {
    std::int64_t origin = 0;
    for (const RunRecord* record : records) origin = std::min(origin, axisOrigin(*record));
    double longest = 0;
    // Lengths are measured from the common origin, not from each run's own, so this needs the
    // finished minimum from the loop above.
    for (const RunRecord* record : records)
        longest = std::max(longest, secondsBetween(origin, lastInstant(*record)));
    look.origin = origin;
    // For runs of 2 and 5 seconds, a second is fitted to the 5 either way. With sameWidth both
    // axes cover 5 seconds; without it the first covers only its 2.
    look.spanSeconds = sameWidth ? longest : 0;
    // Runs without a duration keep the picture's own width.
    if (longest > 0) look.pixelsPerSecond = pixelsPerSecondFor(longest, look.targetWidth);
    return look;
}

// The attributes are written directly after the version attribute, so a non-empty text must begin
// with a space and be finished markup. The viewBox repeats width and height, which makes one unit
// of the layout one pixel.
void openDiagramSvg(SvgOut& out, const DiagramLayout& layout, std::string_view attributes) {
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

std::string renderDiagramSvgElement(const RunRecord& record, const DiagramLayout& layout,
                                    MarkElements elements) {
    SvgOut out;
    // Only an estimate to save reallocations; longer output still fits.
    out.text.reserve(4096 + record.events.size() * 300 +
                     std::min(record.info.messages.size(), diagram::TableRows) * 300);
    openDiagramSvg(out, layout, " id=\"qvaro-diagram\" class=\"qvaro-diagram\"");
    out.raw("<title>Space-time diagram of the run</title>\n");
    drawDefinitions(out);
    // SVG paints in document order, so the background has to come before everything visible.
    out.raw("<rect class=\"background\" x=\"0\" y=\"0\"")
        .attr("width", layout.width)
        .attr("height", layout.height)
        .raw(" fill=\"#ffffff\"/>\n");
    if (!layout.lanesOnly) drawHeading(out, layout);
    drawLanesAndAxis(out, layout);
    drawEventMarks(out, record, layout, elements);
    if (!layout.lanesOnly) drawMessageTable(out, record, layout);
    out.raw("</svg>");
    // The text is a member of a local object, which a plain return would copy; the move avoids
    // that.
    return std::move(out.text);
}

std::string renderDiagramSvg(const RunRecord& record, const DiagramOptions& options) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           renderDiagramSvgElement(record, layoutDiagram(record, options)) + "\n";
}

}  // namespace qvaro
