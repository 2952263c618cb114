// Q-VARO ordered-delivery visualizer: the program entry.

#include <optional>
#include <vector>

#include "console/colour_setup.h"
#include "console/east_asian.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "dialogue/answer.h"
#include "dialogue/dialogue.h"
#include "simulation/clock.h"

int main() {
    using namespace qvaro;

    // A reader that goes away must not end the process: writes then just fail.
    ignoreBrokenPipe();
    // Both decisions are fixed before the first byte is written.
    setUpColourOutput();
    setUpEastAsianMode();

    const std::optional<std::vector<MessagesQueue>> messages =
        runDialogue(standardOutput(), standardInput(), wallClock());
    if (!messages) return 0;

    writeConsole("The visualization will start now...\n");
    return 0;
}
