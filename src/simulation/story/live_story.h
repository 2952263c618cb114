#pragma once
// A story told live: each step is shown when the wall clock reaches its
// run-time instant at the run's speed, its lines reported on the board.

#include "core/story/story.h"
#include "simulation/clock.h"
#include "simulation/report.h"
#include "simulation/run_clock.h"

namespace qvaro {

// Tells the story to its end on the reporter's board, sleeping between steps.
void tellLive(Story& story, const Reporter& reporter, const RunTime& time, Sleeper& sleeper);

}  // namespace qvaro
