#include "core/record/replay_diagram.h"

#include <algorithm>
#include <cmath>

#include "core/record/diagram_geometry.h"
#include "core/record/diagram_legend.h"
#include "core/record/diagram_parts.h"
#include "core/record/record_bounds.h"

namespace qvaro {
namespace {

// The page's diagram box is some 1,250 pixels wide and 300 high on a projector, the
// lanes' picture shrunk to its height: a picture this wide then fills its width.
constexpr double PageTargetWidth = 1600;
constexpr double MostLaneGap = 64;   // between two lanes, at most
constexpr double LeastLaneGap = 36;  // and at least
constexpr double LanesHeight = 260;  // what the lanes share, while the gaps allow

}  // namespace

DiagramOptions pageDiagramOptions(const RunRecord& record) {
    const int lanes = std::clamp(record.info.users, 0, MaxRecordTasks - 2) + 2;
    DiagramOptions options;
    options.targetWidth = PageTargetWidth;
    options.lanesOnly = true;
    options.laneGap = std::clamp(LanesHeight / (lanes - 1), LeastLaneGap, MostLaneGap);
    return options;
}

DiagramLayout pageDiagramLayout(const RunRecord& record) {
    return layoutDiagram(record, pageDiagramOptions(record));
}

std::string renderPageDiagram(const RunRecord& record, const DiagramLayout& layout) {
    SvgOut out;
    out.text.reserve(4096 + record.events.size() * 120);
    openDiagramSvg(out, layout, " id=\"qvaro-diagram\" class=\"qvaro-diagram\"");
    out.raw("<title>Space-time diagram of the run</title>\n");
    drawDefinitions(out);
    out.raw("<rect class=\"background\" x=\"0\" y=\"0\"")
        .attr("width", layout.width)
        .attr("height", layout.height)
        .raw(" fill=\"#ffffff\"/>\n");
    drawLanesAndAxis(out, layout);
    out.raw("</svg>\n");
    // The marks over the lanes, in a layer that the page clips; their labels get a
    // layer of their own from the page.
    out.raw("<div id=\"qv-marks\" class=\"reveal\">");
    openDiagramSvg(out, layout, " aria-hidden=\"true\"");
    drawEventMarks(out, record, layout, MarkElements::MergedByLook);
    out.raw("</svg></div>\n<div id=\"qv-labels\" class=\"reveal\">");
    openDiagramSvg(out, layout, " aria-hidden=\"true\"");
    out.raw("</svg></div>");
    return std::move(out.text);
}

std::string renderPageLegend(const RunRecord& record, const DiagramLayout& layout) {
    SvgOut out;
    out.raw("<ul class=\"legend\" aria-label=\"Legend\">");
    for (const LegendEntry::Kind kind : legendKinds(record, layout)) {
        const double width = std::ceil(legendEntryWidth(kind) + 4);
        out.raw("<li><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"")
            .integer(static_cast<std::int64_t>(width))
            .raw("\" height=\"")
            .integer(static_cast<std::int64_t>(diagram::LegendRow))
            .raw("\" viewBox=\"-2 0 ")
            .integer(static_cast<std::int64_t>(width))
            .raw(" ")
            .integer(static_cast<std::int64_t>(diagram::LegendRow))
            .raw("\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">");
        drawLegend(out, {{kind, 0, diagram::LegendRow / 2}});
        out.raw("</svg></li>");
    }
    out.raw("</ul>");
    return std::move(out.text);
}

}  // namespace qvaro
