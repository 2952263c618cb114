#pragma once
// Marks at one instant on one lane share one x, so they stack along the lane's
// height instead; more than a few become one mark that names their range.

#include "core/record/diagram_svg.h"

namespace qvaro {

// Whether the event draws a mark of its own on its lane: an arrival dot or a display bar.
bool isStackedMark(EventKind kind);

// Whether the event is about its sender's own message on the sender's own lane under
// an order without a sequencer: a display or hold-back of it there, which no copy brought.
bool isOwnMessage(const RunRecord& record, const RunEvent& event);

// Sets layout.eventY and layout.drawnBy for every event from layout.eventX and
// layout.laneY: a stack of n <= StackMost marks at one instant on one lane spreads
// StackGap apart around the lane; more stand as one mark on the lane, drawn by the
// first of them. A lost copy's cross stands just before its user's lane, on the side
// its copy came from; so does the ring of what reached a down process, where a crash's
// or restart's mark stands on the lane at its instant.
void stackMarks(const RunRecord& record, DiagramLayout& layout);

// How far the mark drawn by event i reaches above and below its middle: a display
// bar is shorter in a stack, an arrival dot has its radius.
double markReach(const DiagramLayout& layout, std::size_t i, bool display);

}  // namespace qvaro
