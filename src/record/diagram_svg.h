#pragma once
// The space-time diagram of a run as SVG: one lane per task, an arrow per
// hand-over and copy, hold-back bars, display marks and a table of the messages.

#include <string>
#include <vector>

#include "record/run_record.h"

namespace qvaro {

// Where the diagram puts things; the replay page uses the same numbers to move
// its time cursor.
struct DiagramLayout {
    double width = 0;                    // pixels
    double height = 0;                   // pixels
    double plotLeft = 0, plotRight = 0;  // x of the time axis' ends
    double plotTop = 0, plotBottom = 0;  // y of the first and last lane
    std::vector<double> eventX;          // x of record.events[i]
    std::vector<double> laneY;           // y of each task's lane, by TaskIndex
};

DiagramLayout layoutDiagram(const RunRecord& record);

// How the events' marks become elements. OnePerMark: each mark an element of its
// own with a tooltip. MergedByLook: the same picture, the marks of one look (the
// text copies' arrows, the arrival dots, ...) as one path, without tooltips; a
// page that explains every event itself draws it many times faster.
enum class MarkElements { OnePerMark, MergedByLook };

// A whole SVG 1.1 document (with the XML declaration), one element per mark.
std::string renderDiagramSvg(const RunRecord& record);
// The <svg> element alone, for putting inline into an HTML page.
std::string renderDiagramSvgElement(const RunRecord& record, const DiagramLayout& layout,
                                    MarkElements elements = MarkElements::OnePerMark);

}  // namespace qvaro
