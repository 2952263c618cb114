#include "record/diagram_svg.h"

namespace qvaro {

// Placeholder until the diagram is drawn: lanes only.
DiagramLayout layoutDiagram(const RunRecord& record) {
    DiagramLayout layout;
    layout.width = 800;
    layout.height = 100 + 60.0 * (record.info.users + 2);
    layout.plotLeft = 120;
    layout.plotRight = 780;
    layout.plotTop = 60;
    layout.plotBottom = 60 + 60.0 * (record.info.users + 1);
    for (int t = 0; t < record.info.users + 2; ++t) layout.laneY.push_back(60 + 60.0 * t);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        layout.eventX.push_back(layout.plotLeft + (layout.plotRight - layout.plotLeft) *
                                                      static_cast<double>(i + 1) /
                                                      static_cast<double>(record.events.size() + 1));
    }
    return layout;
}

std::string renderDiagramSvgElement(const RunRecord&, const DiagramLayout& layout) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           std::to_string(static_cast<int>(layout.width)) + "\" height=\"" +
           std::to_string(static_cast<int>(layout.height)) + "\"></svg>";
}

std::string renderDiagramSvg(const RunRecord& record) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           renderDiagramSvgElement(record, layoutDiagram(record)) + "\n";
}

}  // namespace qvaro
