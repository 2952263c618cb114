#pragma once
// The arrivals of the page's picture that a student can point at: where each one
// stands in the lanes' picture, and what it is. A first copy of a message and a
// user's uplink to the sequencer take their random delay from the lesson's text
// (an @ field, a "u2+3"), so they can be dragged along their lane or lost; every
// other arrival (a proposal, a final, a request, a resend, an announcement)
// takes its delay from the seed alone.

#include <string>

#include "core/record/diagram_svg.h"
#include "core/story/run_record.h"

namespace qvaro {

// The arrivals of `record` as JSON for the page, in the coordinates of the
// picture drawn with `layout`:
//   {"perSecond":P,"arrivals":[{"kind":K,"message":M,"user":U,"x":X,"y":Y,
//     "sentX":S,"extra":E,"type":T,"word":W}, ...]}
// kind: "copy" (the first sending of message M to User U; "lost" when that copy
// never arrived), "uplink" (User U's message M handed to the sequencer), or one
// that cannot be moved: "resend", "request", "announcement", "proposal",
// "final". extra: the random part of a copy's or uplink's delay in whole seconds
// (absent for a lost copy, for the others, and where the record does not say
// it); message: the message's line in
// the scenario, from 1 (0 where the record does not know it).
std::string replayHandlesJson(const RunRecord& record, const DiagramLayout& layout);

}  // namespace qvaro
