// Q-VARO ordered-delivery visualizer: the program entry.

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "console/colour_setup.h"
#include "console/east_asian.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "dialogue/answer.h"
#include "dialogue/dialogue.h"
#include "simulation/clock.h"
#include "simulation/driver.h"
#include "simulation/random.h"

int main() {
    using namespace qvaro;

    // A reader that goes away must not end the process: writes then just fail.
    ignoreBrokenPipe();
    // Both decisions are fixed before the first byte is written.
    setUpColourOutput();
    setUpEastAsianMode();

    // The board's first two headers and the channels exist before the dialogue;
    // nothing is written yet. The tasks of a run keep waiting on this state when
    // the run is over, so it is never destroyed. Held by a static so that the
    // leak checker of the sanitizer builds sees it as reachable to the end.
    static RunState& state = *makeRunState().release();

    const std::optional<std::vector<MessagesQueue>> messages =
        runDialogue(standardOutput(), standardInput(), wallClock());
    if (!messages) return 0;

    runSimulation(*messages, state,
                  SimulationDeps{standardOutput(), wallClock(), realSleeper(), programRandom()});

    // The sequencer and the users still wait for messages: end the process at
    // once instead of unwinding under them. All output was written unbuffered.
    std::_Exit(0);
}
