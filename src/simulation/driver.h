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
#include "console/event_log.h"
#include "console/live_area.h"
#include "console/terminal.h"
#include "core/scenario/copy_plan.h"
#include "core/scenario/messages.h"
#include "core/scenario/order_name.h"
#include "core/scenario/process_fault.h"
#include "core/scenario/standby_kind.h"
#include "core/story/random.h"
#include "core/story/run_record.h"
#include "core/story/sender.h"
#include "simulation/channel.h"
#include "simulation/clock.h"
#include "simulation/counter.h"
#include "simulation/run_clock.h"

namespace qvaro {

// Everything the tasks of a run share. When a run is over the sequencer and the
// users still wait on its channels, so it must never be destroyed after
// runSimulation has started: the process ends without running destructors.
struct RunState {
    SectionBoard board;
    Channel<IncomingMessage> msgChan;
    // Slot i carries the deliveries to user i + 1; empty until the run fills it.
    // A run fills as many slots as it has users.
    std::array<std::unique_ptr<Channel<MulticastMessage>>, MaxUserCount> multicastChan;
    CompletionCounter wg;
    std::optional<LiveArea> area;  // started by the run
    std::optional<RunTime> time;   // started by the run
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
    Recorder* recorder = nullptr;  // none: the run keeps no record
    EventLog* log = nullptr;       // none: the lines go to the board alone
    AreaDrawing drawing = AreaDrawing::EveryChange;
};

// What shapes a run beyond its scenario.
struct RunPlan {
    int users = n;     // 1 to MaxUserCount
    double speed = 1;  // pauses and delays are divided by it
    // Every random part of a delay is a function of the seed and the run is one
    // story in run time, so it tells the same story at every speed. A run with
    // options always has one (drawn when none was given); a run without keeps
    // one delivery task per copy.
    std::optional<std::uint64_t> seed;
    // What the scenario file fixed: copies[line - 1][user - 1].
    std::vector<std::vector<CopyPlan>> copies;
    // Losses and their recovery.
    double loss = 0;
    bool recover = false;
    std::int64_t resendAfter = 14 * NanosPerSecond;  // run-time nanoseconds
    OrderName order = OrderName::Sequencer;          // how messages reach the displays
    // The start line names the order, the sequencer too (a run with options).
    bool nameOrder = false;
    // The scenario's crash and restart lines.
    std::vector<ProcessFault> faults;
    // A standby beside the sequencer, and how it takes over.
    std::optional<StandbyKind> standby{};
};

// Runs the scenario once on the state and returns when every user has displayed
// every message (or, as a story, when nothing more can happen), with the final
// board on the console. The state, and everything
// in deps, must then outlive the process: end it at once (std::_Exit), never by
// destroying the state.
void runSimulation(const std::vector<MessagesQueue>& messages, RunState& state,
                   const SimulationDeps& deps, const RunPlan& plan = {});

}  // namespace qvaro
