#pragma once
// The run driver: what the program does once the person has confirmed the
// scenario. It starts the live board, the users and the sequencer, replays the
// scenario at its recorded pauses and waits until every user has displayed
// every message.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "console/board.h"
#include "console/live_area.h"
#include "console/terminal.h"
#include "simulation/channel.h"
#include "simulation/clock.h"
#include "simulation/counter.h"
#include "simulation/messages.h"
#include "simulation/random.h"

namespace qvaro {

// The Main section of the board.
inline constexpr int MainSection = 0;

// Everything the tasks of a run share. When a run is over the sequencer and the
// users still wait on its channels, so it must never be destroyed after
// runSimulation has started: the process ends without running destructors.
struct RunState {
    SectionBoard board;
    Channel<IncomingMessage> msgChan;
    // Slot i carries the deliveries to user i + 1; empty until the run fills it.
    std::array<std::unique_ptr<Channel<MulticastMessage>>, n> multicastChan;
    CompletionCounter wg;
    std::optional<LiveArea> area;  // started by the run
};

// Made at program start, after the colour set-up and before anything is written:
// the board with the headers of Main and Sequencer, msgChan, three empty slots.
// Writes nothing.
std::unique_ptr<RunState> makeRunState();

// The title of user i + 1's section: "User", two blanks, the number.
std::string userSectionTitle(int i);

struct SimulationDeps {
    Terminal& terminal;
    Clock& clock;
    Sleeper& sleeper;
    Random& random;
};

// Runs the scenario once on the state and returns when every user has displayed
// every message, with the final board on the console. The state, and everything
// in deps, must then outlive the process: end it at once (std::_Exit), never by
// destroying the state.
void runSimulation(const std::vector<MessagesQueue>& messages, RunState& state,
                   const SimulationDeps& deps);

}  // namespace qvaro
