#pragma once
// How the diagram tells message types apart: a colour and a line pattern each, so
// arrows read on a projector and in black and white.

#include <string_view>

namespace qvaro {

struct TypeStroke {
    std::string_view name;       // "text", "image", "video" or "other"; also the class
    std::string_view colour;     // stroke and arrowhead colour
    std::string_view dashArray;  // empty for a solid line
    double width = 2.5;
    std::string_view markerId;  // the arrowhead's id in the diagram's <defs>
};

// The stroke for a message type; an unknown type gets the "other" stroke.
const TypeStroke& strokeForType(std::string_view type);

// text, image, video and other, in legend order.
inline constexpr int TypeStrokeCount = 4;
const TypeStroke& typeStrokeAt(int index);

// Messages about messages (requests, announcements, proposals, finals) are thin and
// grey, told apart by their pattern, with the plain arrowhead.
inline constexpr std::string_view ControlColour = "#333333";
struct ControlStroke {
    double width = 1.5;
    std::string_view dashArray;
};
// A proposal's stroke (dash and dot), or a final's (thin and solid).
ControlStroke controlStroke(bool proposal);

// Processes that crash: the crash, the time down and what was lost at a down process
// in the red that the replay page marks errors with; the restart in its green.
inline constexpr std::string_view FaultColour = "#b3261e";
inline constexpr std::string_view RestartColour = "#1d6b35";
inline constexpr std::string_view DownBandOpacity = "0.16";
inline constexpr double DownBandReach = 10;  // above and below the lane

}  // namespace qvaro
