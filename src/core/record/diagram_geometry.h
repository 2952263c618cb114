#pragma once
// The diagram's fixed measures, its time scale and the time axis' ticks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/record/diagram_svg.h"

namespace qvaro {

namespace diagram {
inline constexpr double MaxSide = 16000;  // pixels; renderers refuse more than 32,767
inline constexpr double MinTargetWidth = 200;
inline constexpr double PlotLeft = 150;  // room for the lane names
inline constexpr double RightRoom = 40;  // room for a label beside the last mark
inline constexpr double Margins = PlotLeft + RightRoom;
// The readable minimum: one second holds a two-digit number label (14 px bold, about
// 18 px wide) with room to spare, and marks one second apart on a lane stay apart.
// Below it the picture grows rather than the second shrinks, up to MaxSide.
inline constexpr double MinPixelsPerSecond = 30;
inline constexpr double HeadingTop = 48;  // baseline of the title's first line
inline constexpr double TitleSize = 28;
inline constexpr double CaptionSize = 16;
inline constexpr double LegendSize = 17;
inline constexpr double LegendRow = 34;       // height of a legend row
inline constexpr double LabelRoomAbove = 52;  // from the legend (or the top) to the first lane
inline constexpr double LaneGap = 100;
inline constexpr double LanesMaxHeight = 8000;
inline constexpr double AxisGap = 64;    // from the last lane to the axis line
inline constexpr double TableGap = 160;  // from the last lane to the table's heading
inline constexpr double RowHeight = 26;
inline constexpr std::size_t TableRows = 200;
inline constexpr double BottomRoom = 40;
// Marks at one instant on one lane stack this far apart along the lane's height;
// more than StackMost become one mark.
inline constexpr double StackGap = 16;
inline constexpr int StackMost = 3;
inline constexpr double NumberSize = 14;  // arrival and display numbers
inline constexpr double NoteSize = 14;
// How wide a character of a label is counted, as a share of the font size.
inline constexpr double CharacterWidth = 0.6;
inline constexpr double BoldCharacterWidth = 0.66;
}  // namespace diagram

// Characters of a UTF-8 text (code points), for estimating its width.
std::size_t characterCount(std::string_view text);
// The estimated width of a text at `size` pixels.
double textWidth(std::string_view text, double size, bool bold = false);
// The text broken at blanks into lines of at most `width` pixels (a word longer
// than that stands alone on its line).
std::vector<std::string> wrapText(std::string_view text, double size, double width,
                                  bool bold = false);

// Seconds from the first instant the axis shows (0, or an earlier event's) to the last event.
double runSeconds(const RunRecord& record);
std::int64_t axisOrigin(const RunRecord& record);
// The instant of the run's last event (0 for none).
std::int64_t lastInstant(const RunRecord& record);

// The time scale for a run of `seconds` aimed at `targetWidth`: the plot's width
// over the duration, at least MinPixelsPerSecond, at most what fits MaxSide.
double pixelsPerSecondFor(double seconds, double targetWidth);

struct AxisTick {
    double x = 0;
    std::string label;  // "0", "2", "0.5" (seconds)
};

// Ticks at 1, 2 or 5 times a power of ten seconds, at least `minSpacing` pixels apart.
std::vector<AxisTick> axisTicks(const DiagramLayout& layout, double minSpacing = 80);

}  // namespace qvaro
