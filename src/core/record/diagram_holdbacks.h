#pragma once
// The hold-back bars: one per copy held back, from its arrival to its display (to
// the plot's end when it never was, to its user's crash when the crash lost it), at
// its arrival mark's height. Bars on one
// lane at one time and height lie on tracks of their own, each a little lower than
// the one before, so that every bar shows.

#include <cstddef>
#include <vector>

#include "core/record/diagram_svg.h"

namespace qvaro {

namespace diagram {
inline constexpr double BarHeight = 12;
inline constexpr double TrackShift = 6;  // from one track's top to the next one's
inline constexpr int MostTracks = 3;     // more bars at one time share the last track
}  // namespace diagram

struct HoldBackBar {
    std::size_t held = 0;         // the HeldBack event
    std::ptrdiff_t release = -1;  // its display, or -1 for none
    std::ptrdiff_t crash = -1;    // the crash of its user that lost it, or -1 for none
    double left = 0, right = 0;   // x of its ends (at least 3 pixels apart)
    double top = 0;               // y of its top edge
    int track = 0;                // 0 on the lane, then lower
};

// Every hold-back bar of the record with its track's place, track by track (each in
// event order): drawn in this order, a lower track's bar lies over the bar above it.
std::vector<HoldBackBar> holdBackBars(const RunRecord& record, const DiagramLayout& layout);

}  // namespace qvaro
