/*
 * Runs one user's side of the simulation: process takes copies from the channel without end, and
 * receiveMessage shows the lines that userReceives gives.
 */
#include "simulation/user_task.h"

#include <string>

#include "core/text/run_time.h"

namespace qvaro {

void receiveMessage(UserState& state, const MulticastMessage& msg, int num,
                    const Reporter& reporter, CompletionCounter& wg) {
    const std::string stamp = wallClockStamp(reporter.clock.nowSeconds());
    // The input takes one less than num: num 1 goes in as 0.
    const Effects effects = userReceives(state, msg, UserInput{num - 1, stamp, 0, false});
    for (const BoardLine& line : effects.lines) {
        show(reporter, line);
        if (line.event.kind == EventKind::Displayed ||
            line.event.kind == EventKind::DisplayedFromBuffer)
            wg.lower();
    }
}

void process(Channel<MulticastMessage>& in, int num, Reporter reporter, CompletionCounter& wg) {
    // Kept across the loop, so that one copy's changes meet the next.
    UserState state;
    while (true) receiveMessage(state, in.receive(), num, reporter, wg);
}

}  // namespace qvaro
