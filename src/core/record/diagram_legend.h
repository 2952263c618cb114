#pragma once
// The legend: one entry for every kind of mark the diagram draws, in rows that
// wrap at the picture's width.

#include <vector>

#include "core/record/diagram_svg.h"
#include "core/record/svg_out.h"

namespace qvaro {

// The kinds of mark the diagram of this record draws (its marks placed), in legend order.
std::vector<LegendEntry::Kind> legendKinds(const RunRecord& record, const DiagramLayout& layout);

// The entries laid out from `left` to `right` in rows of diagram::LegendRow pixels, the
// first row's middle at `firstRow`. Gives the y of the last row's bottom (or of the
// first row's top, for no entries).
double layOutLegend(const std::vector<LegendEntry::Kind>& kinds, double left, double right,
                    double firstRow, std::vector<LegendEntry>& entries);

// The width of an entry: its sample and its text.
double legendEntryWidth(LegendEntry::Kind kind);

// The entries as SVG, each a group of class "legend".
void drawLegend(SvgOut& out, const std::vector<LegendEntry>& entries);

// The entry's text and, for a range, its sample: for tests and the page.
std::string_view legendText(LegendEntry::Kind kind);

}  // namespace qvaro
