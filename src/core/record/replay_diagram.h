#pragma once
// The lanes' picture as the replay page shows it: the page has its own title,
// legend and table of messages, so the picture is only the lanes, the axis and
// the events' marks, with the lanes closer together to fit a projector's screen.
// The marks are a layer of their own over the lanes ("qv-marks"), with an empty
// layer for their labels ("qv-labels"), so that the page can cover what has not
// happened yet without drawing the marks again; without a script all shows.

#include <string>

#include "core/record/diagram_svg.h"
#include "core/story/run_record.h"

namespace qvaro {

// How the page draws the lanes alone: closer together the more there are.
DiagramOptions pageDiagramOptions(const RunRecord& record);
// The diagram's layout of the lanes alone, as the page draws them.
DiagramLayout pageDiagramLayout(const RunRecord& record);

// The lanes' <svg> element and the layers over it, for putting inline into the page.
std::string renderPageDiagram(const RunRecord& record, const DiagramLayout& layout);

// The diagram's legend as an HTML list that wraps with the page: one drawing an
// entry, for every kind of mark the picture of `layout` holds.
std::string renderPageLegend(const RunRecord& record, const DiagramLayout& layout);

}  // namespace qvaro
