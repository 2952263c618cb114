#include "simulation/driver.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

#include "simulation/sequencer_task.h"
#include "simulation/story/live_story.h"
#include "simulation/user_task.h"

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

namespace {

// The run without options: a sequencer task, a task per user and one delivery
// task per copy, in wall-clock time.
void runTasks(const std::vector<MessagesQueue>& messages, RunState& state,
              const SimulationDeps& deps, const Reporter& reporter, int users) {
    const LinkDeps link{deps.clock, deps.sleeper, deps.random};
    for (int i = 0; i < users; ++i) {
        state.multicastChan[static_cast<std::size_t>(i)] =
            std::make_unique<Channel<MulticastMessage>>();
    }
    const MulticastList multicast(state.multicastChan.data(), static_cast<std::size_t>(users));
    for (int i = 0; i < users; ++i) {
        std::thread(process, std::ref(*state.multicastChan[static_cast<std::size_t>(i)]), 2 + i,
                    reporter, std::ref(state.wg))
            .detach();
    }
    std::thread(sequencer, std::ref(state.msgChan), multicast, reporter, link).detach();

    state.wg.raise(static_cast<std::int64_t>(messages.size()) * users);
    std::uint64_t handed = 0;
    for (const MessagesQueue& entry : messages) {
        ++handed;
        if (entry.waitDuration > 0) deps.sleeper.sleepFor(entry.waitDuration);
        state.msgChan.send(entry.incomingMessage);
        const std::string stamp = wallClockStamp(deps.clock.nowSeconds());
        show(reporter, mainHandsOver(entry.incomingMessage, SendInput{handed, stamp, 0}));
    }
    state.wg.wait();
}

}  // namespace

void runSimulation(const std::vector<MessagesQueue>& messages, RunState& state,
                   const SimulationDeps& deps, const RunPlan& plan) {
    if (plan.order == OrderName::Sequencer && !plan.nameOrder) {
        deps.terminal.write("The visualization will start now...\n");
    } else {
        deps.terminal.write("The visualization will start now, in order " +
                            std::string(orderNameText(plan.order)) + "...\n");
    }

    LiveArea& area = state.area.emplace(deps.terminal, deps.drawing);
    area.start();
    const RunTime& time =
        state.time.emplace(RunTime{deps.clock, deps.clock.nowNanos(), plan.speed});
    const Reporter reporter{state.board, area, deps.clock, deps.recorder, &time, deps.log};

    const int users = std::clamp(plan.users, 1, MaxUserCount);
    for (int i = 0; i < users; ++i) {
        state.board.outputs[static_cast<std::size_t>(2 + i)] =
            renderSectionHeader(userSectionTitle(i), 3 + i);
    }
    if (plan.order == OrderName::Sequencer && plan.standby)
        state.board.outputs[StandbySection] = renderSectionHeader("Standby", 2);

    // Whatever shapes the run makes it a story; without a seed it draws one.
    if (plan.seed || plan.speed != 1 || !plan.copies.empty() || plan.loss > 0 || plan.recover ||
        plan.order != OrderName::Sequencer || !plan.faults.empty() || plan.standby) {
        const std::uint64_t seed =
            plan.seed.value_or(SplitMixRandom(static_cast<std::uint64_t>(time.startWall)).next());
        StoryPlan storyPlan;
        storyPlan.seed = seed;
        storyPlan.users = users;
        storyPlan.copies = plan.copies;
        storyPlan.loss = plan.loss;
        storyPlan.recover = plan.recover;
        storyPlan.resendAfter = plan.resendAfter;
        storyPlan.order = plan.order;
        storyPlan.faults = plan.faults;
        storyPlan.standby = plan.standby;
        // Its lines carry run time, the time of the pictures, with as many
        // decimals as the whole story needs.
        storyPlan.runTimeDecimals = storyDecimals(messages, storyPlan);
        Story story(messages, storyPlan);
        tellLive(story, reporter, time, deps.sleeper);
    } else {
        runTasks(messages, state, deps, reporter, users);
    }
    // With tasks, the sequencer may still be drawing its last lines (with
    // instant links a user can display a message before the sequencer has
    // logged sending it), so the final drawing takes the board's lock like
    // every other drawing.
    const std::lock_guard<std::mutex> lock(state.board.m);
    area.finish(state.board.drawingRows);
}

}  // namespace qvaro
