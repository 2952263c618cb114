#include "simulation/driver.h"

#include <mutex>
#include <string>
#include <thread>

#include "console/label.h"
#include "simulation/sequencer.h"
#include "simulation/user.h"

namespace qvaro {

std::unique_ptr<RunState> makeRunState() {
    auto state = std::make_unique<RunState>();
    state->board.outputs[MainSection] = renderSectionHeader("Main", 1);
    state->board.outputs[SequencerSection] = renderSectionHeader("Sequencer", 2);
    return state;
}

std::string userSectionTitle(int i) {
    std::string title("User ");
    title.push_back(' ');
    title.append(std::to_string(i + 1));
    return title;
}

void runSimulation(const std::vector<MessagesQueue>& messages, RunState& state,
                   const SimulationDeps& deps) {
    deps.terminal.write("The visualization will start now...\n");

    LiveArea& area = state.area.emplace(deps.terminal);
    area.start();

    const Reporter reporter{state.board, area, deps.clock};
    const LinkDeps link{deps.clock, deps.sleeper, deps.random};

    for (int i = 0; i < n; ++i) {
        auto& slot = state.multicastChan[static_cast<std::size_t>(i)];
        slot = std::make_unique<Channel<MulticastMessage>>();
        const int num = 2 + i;
        state.board.outputs[static_cast<std::size_t>(num)] =
            renderSectionHeader(userSectionTitle(i), 3 + i);
        std::thread(process, std::ref(*slot), num, reporter, std::ref(state.wg)).detach();
    }

    std::thread(sequencer, std::ref(state.msgChan), MulticastList(state.multicastChan), reporter,
                link)
        .detach();

    state.wg.raise(static_cast<std::int64_t>(messages.size()) * n);

    for (const MessagesQueue& entry : messages) {
        if (entry.waitDuration > 0) deps.sleeper.sleepFor(entry.waitDuration);
        state.msgChan.send(entry.incomingMessage);
        printMessage(state.board,
                     SuccessLabel.renderFormatLine(
                         "SENT MESSAGE, Timestamp %v, Type %s, %s",
                         {deps.clock.nowSeconds(), entry.incomingMessage.messageType,
                          entry.incomingMessage.message}),
                     MainSection, area);
    }

    state.wg.wait();
    // The sequencer may still be drawing its last lines (with instant links a
    // user can display a message before the sequencer has logged sending it),
    // so the final drawing takes the board's lock like every other drawing.
    const std::lock_guard<std::mutex> lock(state.board.m);
    area.finish(state.board.drawingRows);
}

}  // namespace qvaro
