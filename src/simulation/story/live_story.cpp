/*
 * Plays a story against the wall clock, sleeping until each step is due; a step already late goes
 * at once.
 */
#include "simulation/story/live_story.h"

namespace qvaro {

void tellLive(Story& story, const Reporter& reporter, const RunTime& time, Sleeper& sleeper) {
    while (!story.over()) {
        const std::int64_t wait = time.wallAt(story.nextInstant()) - time.clock.nowNanos();
        if (wait > 0) sleeper.sleepFor(wait);
        for (const BoardLine& line : story.step(time.clock.nowSeconds())) show(reporter, line);
    }
}

}  // namespace qvaro
