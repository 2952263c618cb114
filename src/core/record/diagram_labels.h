#pragma once
// The numbers beside the diagram's marks and the notes on its lanes, each put at
// the first of its candidate places where it overlaps no label placed before it
// and no mark: labels step aside instead of marks moving in time.

#include <string>
#include <vector>

#include "core/record/diagram_svg.h"

namespace qvaro {

// The box a label covers: its characters counted at a fixed share of the font size
// (more for bold), its height the font size.
struct LabelBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};
LabelBox labelBox(const DiagramLabel& label);

// "7", or the range of several numbers: "2–21" (their smallest and largest).
std::string numberRange(std::vector<std::uint64_t> numbers);

// Fills layout.labels from the record and the placed marks (eventX, eventY, drawnBy):
// a number at every arrival (plain) and display (bold), one range for a mark that
// stands for several, the numbers of the messages handed over at an instant on the
// Main lane, and a note where a user got stuck. Every label stays inside the picture
// and between the top of the lanes' room and the axis; a number that finds no free
// place is left out (its mark's tooltip still names it), a note never is.
void placeLabels(const RunRecord& record, DiagramLayout& layout);

}  // namespace qvaro
