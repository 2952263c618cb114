#pragma once
// The diagram's fixed measures and the time axis made from a layout: where the
// ticks go, at what spacing, and the order of events along the axis.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/diagram_svg.h"

namespace qvaro {

namespace diagram {
inline constexpr double MaxSide = 16000;  // pixels; renderers refuse more than 32,767
inline constexpr double PlotLeft = 170;   // room for the lane names
inline constexpr double RightRoom = 60;
inline constexpr double MinPlot = 800;
inline constexpr double MaxPlot = MaxSide - PlotLeft - RightRoom;
inline constexpr double PixelsPerSecond = 100;  // before the diagram is fitted to its width
inline constexpr double CloseGap = 14;          // least distance of events close in time, likewise
inline constexpr double PlotTop = 160;
inline constexpr double LaneGap = 84;
inline constexpr double LanesMaxHeight = 8000;
inline constexpr double AxisGap = 46;    // from the last lane to the axis line
inline constexpr double TableGap = 150;  // from the last lane to the table's heading
inline constexpr double RowHeight = 26;
inline constexpr std::size_t TableRows = 200;
inline constexpr double BottomRoom = 40;
}  // namespace diagram

// Event indices sorted by instant, board order among equal instants.
std::vector<std::size_t> eventsByInstant(const RunRecord& record);

// The instant the axis starts at, in nanoseconds: 0, or an earlier event's instant.
std::int64_t axisOrigin(const RunRecord& record);

struct AxisTick {
    double x = 0;
    std::string label;  // "0", "2", "0.5" (seconds)
};

// Ticks at 1, 2 or 5 times a power of ten seconds, at least `minSpacing` pixels apart,
// placed on the same stretched time line as the events.
std::vector<AxisTick> axisTicks(const RunRecord& record, const DiagramLayout& layout,
                                double minSpacing = 80);

// y of the table's heading row.
double tableTop(const DiagramLayout& layout);

}  // namespace qvaro
