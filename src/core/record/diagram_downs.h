#pragma once
// Processes that crash, as the diagram draws them: the time each one was down, and
// the send of everything that reached a process while it was down.

#include <cstddef>
#include <string>
#include <vector>

#include "core/record/event_links.h"
#include "core/record/svg_out.h"
#include "core/story/run_record.h"

namespace qvaro {

// A process's time down: from its crash to its restart, or to the end of the run
// when it never came back.
struct DownSpan {
    TaskIndex task = MainTask;
    std::size_t crash = 0;             // the Crashed event
    std::ptrdiff_t restart = NoEvent;  // the Restarted event that ended it
};

// Every span in the order of the crashes. A crash of a process that is down already
// and a restart of one that is up start or end nothing.
std::vector<DownSpan> downSpans(const RunRecord& record);

// Whether the record has a crash, a restart or something lost at a down process.
bool hasDownEvents(const RunRecord& record);

// matchingSends, and for everything lost at a down process the send it came from:
// the send that a receive of what the event says it was would take (a copy's, an
// announcement's, a final's or a proposal's at a user; a hand-over's, an uplink's or
// a resend request's at the sequencer). A thing lost there takes its turn among the
// receives of its link, so that a later receive of the same link takes the send
// after it. Without such losses, exactly matchingSends.
std::vector<std::ptrdiff_t> diagramSends(const RunRecord& record);

// The marks, the same in the lanes and the legend: a crash is a red cross on its
// lane, a restart a green triangle pointing on along it, and what reached a down
// process a red ring with a bar, a sign of no entry, on its lane.
enum class DownMark { Crash, Restart, LostThere };
// How far a mark reaches from (x, y) on each side (a restart's starts at x).
inline constexpr double CrashReach = 10;
inline constexpr double RestartWidth = 15;
inline constexpr double LostThereReach = 8;

// A mark's attributes as a path's (its fill and stroke, and its class unless it is
// the legend's sample), each after a blank.
std::string downMarkStyle(DownMark mark, bool classed = true);
// The mark's shape at (x, y) as path data.
void downMarkShape(SvgOut& d, DownMark mark, double x, double y);
// The band along a lane while its process is down, from `left` to `right`: its
// attributes as a path's, and its shape as path data.
std::string downBandStyle(bool classed = true);
void downBandShape(SvgOut& d, double left, double right, double laneY);

}  // namespace qvaro
