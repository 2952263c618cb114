#pragma once
// The space-time diagram of a run as SVG: one lane per task, an arrow per
// hand-over and copy, hold-back bars, numbered arrival and display marks, the
// crashes of processes with their time down, and a table of the messages. Time is
// linear: one second is as wide everywhere, and events at one instant share one x.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

// What the diagram is drawn for.
struct DiagramOptions {
    // The width the picture aims at, in pixels: the run's duration is spread over it
    // unless a second would then be narrower than the readable minimum (see
    // diagram_geometry.h), in which case the picture grows.
    double targetWidth = 1920;
    // The lanes and the axis only: no title, legend or table, for a page that shows
    // those itself (legendKinds gives what its legend must show).
    bool lanesOnly = false;
    // Pixels between two lanes; 0 for the diagram's own gap.
    double laneGap = 0;
    // Pictures of one scenario under several orders share one time scale
    // (sharedTimeScale): the axis starts at `origin` or at an earlier event of the
    // run, covers `spanSeconds` at least, and a second is `pixelsPerSecond` wide
    // (0: fitted to the target width).
    std::int64_t origin = 0;
    double spanSeconds = 0;
    double pixelsPerSecond = 0;
    // Names the order in the title even when it is the sequencer, for a picture
    // that stands beside the same scenario under other orders.
    bool nameOrder = false;
};

// A number or note beside a mark, placed where it overlaps no other label.
struct DiagramLabel {
    enum class Anchor { Start, Middle, End };
    // Priority: an agreement's value beside its proposal or final arrow.
    enum class Look { Arrival, Display, HandOver, Note, Priority };
    double x = 0;  // the anchor point on the baseline
    double y = 0;
    double markX = 0;  // the x of the mark it names, from which on it is true
    double size = 13;  // font size in pixels
    Anchor anchor = Anchor::Start;
    Look look = Look::Arrival;
    std::string text;  // the program's own text: numbers, ranges, notes
};

// One entry of the legend, at its place.
struct LegendEntry {
    enum class Kind {
        TypeText,
        TypeImage,
        TypeVideo,
        TypeOther,
        Arrival,
        Duplicate,
        HeldBack,
        Display,
        Range,
        Lost,
        Request,
        LastNumber,
        OwnDisplay,  // a sender displaying its own message as it sends it
        Proposal,    // a user proposing a message's place to its sender
        Final,       // a sender telling a user the place agreed
        Crash,       // a process going down
        Down,        // the time a process is down
        Restart,     // a user coming back
        LostAtDown   // something that reached a process while it was down
    };
    Kind kind = Kind::Arrival;
    double x = 0;  // left end of the sample
    double y = 0;  // middle of the row
};

// Where the diagram puts things; the replay page uses the same numbers to move
// its time cursor.
struct DiagramLayout {
    double width = 0;                    // pixels
    double height = 0;                   // pixels
    double plotLeft = 0, plotRight = 0;  // x of the time axis' ends
    double plotTop = 0, plotBottom = 0;  // y of the first and last lane
    std::vector<double> eventX;          // x of record.events[i]
    std::vector<double> laneY;           // y of each task's lane, by TaskIndex
    // The tasks that have a lane, top to bottom: Main, the Sequencer, a standby right
    // under it, then the users. A task without a lane (the users a run with a standby
    // does not have) keeps a y in laneY, the last lane's.
    std::vector<TaskIndex> lanes;
    bool standby = false;  // the run has a standby: StandbyTask's lane is its
    // The time scale: x = plotLeft + (instant - origin) / 1e9 * pixelsPerSecond.
    double pixelsPerSecond = 0;
    std::int64_t origin = 0;  // nanoseconds at plotLeft
    // y of record.events[i]'s mark: its lane, or its place in a stack of marks at one
    // instant on one lane; a lost copy's cross just before its user's lane; the ring
    // of what reached a down process on its lane, or just off it where a crash's or
    // restart's mark stands at its instant.
    std::vector<double> eventY;
    // For an event drawn as part of a mark standing for more than three at one instant
    // on one lane: the index of the event that draws it; otherwise the event itself.
    std::vector<std::size_t> drawnBy;
    // How many marks stand at record.events[i]'s instant on its lane (1 for an event
    // without a mark of its own).
    std::vector<int> stackSize;
    std::vector<DiagramLabel> labels;
    std::vector<LegendEntry> legend;
    std::vector<std::string> headingLines;  // the title, wrapped to the width
    std::vector<std::string> captionLines;  // the line under it, wrapped likewise
    double axisY = 0;                       // y of the time axis
    double tableTop = 0;                    // y of the table's heading row (none: 0)
    double arrowScale = 1;  // stroke widths and opacity of arrows: less when there are many
    bool lanesOnly = false;
    // The order does without the sequencer: its lane says so.
    bool sequencerUnused = false;
};

DiagramLayout layoutDiagram(const RunRecord& record, const DiagramOptions& options = {});

// `look` with one time scale for the pictures of all `records`: the earliest origin
// and a second as wide as the longest run fitted to the target width gives. With
// `sameWidth` every axis is as long as the longest run's (pictures shown in turn in
// one place); without, each picture is as wide as its own run needs.
DiagramOptions sharedTimeScale(const std::vector<const RunRecord*>& records, DiagramOptions look,
                               bool sameWidth);

// How the events' marks become elements. OnePerMark: each mark an element of its
// own with a tooltip. MergedByLook: the same picture, the marks of one look (the
// text copies' arrows, the arrival dots, ...) as one path, without tooltips; a
// page that explains every event itself draws it many times faster.
enum class MarkElements { OnePerMark, MergedByLook };

// A whole SVG 1.1 document (with the XML declaration), one element per mark.
std::string renderDiagramSvg(const RunRecord& record, const DiagramOptions& options = {});
// The <svg> element alone, for putting inline into an HTML page.
std::string renderDiagramSvgElement(const RunRecord& record, const DiagramLayout& layout,
                                    MarkElements elements = MarkElements::OnePerMark);

}  // namespace qvaro
