#pragma once
// The pieces the diagram is drawn from, each appending its SVG elements in turn:
// the frame (title, legend, lanes, axis, table) and the marks of the events.

#include <string>
#include <string_view>
#include <vector>

#include "core/record/diagram_svg.h"
#include "core/record/svg_out.h"

namespace qvaro {

// The note on the Sequencer's lane under an order that does without it, its
// baseline this far above the lane and its start this far into the plot.
inline constexpr std::string_view UnusedLaneNote =
    "not used: this order does without the Sequencer";
inline constexpr double UnusedNoteRise = 8;
inline constexpr double UnusedNoteIndent = 8;

// An <svg> element's start tag as large as the diagram, in its coordinates, with
// `attributes` (each preceded by a blank) before the size.
void openDiagramSvg(SvgOut& out, const DiagramLayout& layout, std::string_view attributes);
// <defs>: arrowheads per type and the hold-back hatching.
void drawDefinitions(SvgOut& out);
// The title, the line under it and the legend above the lanes.
void drawHeading(SvgOut& out, const DiagramLayout& layout);
// One named lane per task (class "lane") and the time axis under them (class "axis").
void drawLanesAndAxis(SvgOut& out, const DiagramLayout& layout);
// The lines under the table that name the replies never sent: "No. 2 was not
// sent (User 1 never displayed message 1)."; none when every message was sent.
std::vector<std::string> unsentNotes(const RunRecord& record);
// The table of messages under the lanes (class "messages").
void drawMessageTable(SvgOut& out, const RunRecord& record, const DiagramLayout& layout);

// What each message's pause runs from where it is not the message before, as the
// table says it: "after User 2 displays message 1", "after User 3 crashes"; empty
// for a pause from the message before.
std::vector<std::string> pauseStarts(const RunRecord& record);
// Hold-back bars, arrows, arrival dots, display marks and their labels.
void drawEventMarks(SvgOut& out, const RunRecord& record, const DiagramLayout& layout,
                    MarkElements elements);

// The ring around a display bar at (x, y) that marks a sender displaying its own
// message; `reach` is the bar's half height.
void drawOwnRing(SvgOut& out, double x, double y, double reach);

// "Seq 3, video, cat": what every tooltip starts with.
std::string messageCaption(const RunEvent& event);

}  // namespace qvaro
