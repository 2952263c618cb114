#include "simulation/driver.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

#include "console/label.h"
#include "simulation/sequencer.h"
#include "simulation/story_links.h"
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
                   const SimulationDeps& deps, const RunPlan& plan) {
    deps.terminal.write("The visualization will start now...\n");

    LiveArea& area = state.area.emplace(deps.terminal);
    area.start();

    std::vector<std::int64_t> handovers;
    if (plan.seed) {
        std::vector<std::int64_t> pauses;
        pauses.reserve(messages.size());
        for (const MessagesQueue& entry : messages) pauses.push_back(entry.waitDuration);
        handovers = handoverInstants(pauses);
    }
    const RunTime& time = state.time.emplace(
        RunTime{deps.clock, deps.clock.nowNanos(), plan.speed, std::move(handovers)});

    const Reporter reporter{state.board, area, deps.clock, deps.recorder, &time};
    const LinkDeps link{deps.clock, deps.sleeper, deps.random};
    const int users = std::clamp(plan.users, 1, MaxUserCount);
    for (int i = 0; i < users; ++i) {
        state.multicastChan[static_cast<std::size_t>(i)] =
            std::make_unique<Channel<MulticastMessage>>();
        state.board.outputs[static_cast<std::size_t>(2 + i)] =
            renderSectionHeader(userSectionTitle(i), 3 + i);
    }
    const MulticastList multicast(state.multicastChan.data(), static_cast<std::size_t>(users));

    // A seeded run is one story in run time; the others deliver through a
    // scheduler per user or, unprepared, a task per copy.
    StoryLinks* story = nullptr;
    if (plan.seed) {
        auto links = std::make_unique<StoryLinks>(
            multicast, time,
            StoryPlan{*plan.seed, DelayPlan{plan.seed, plan.copies}, plan.loss, plan.recover,
                      plan.resendAfter, static_cast<std::uint64_t>(messages.size())});
        story = links.get();
        story->onRequest(
            [story, reporter](int user, std::uint64_t seq, int attempt, std::int64_t at) {
                const std::optional<MulticastMessage> kept = story->kept(seq);
                if (!kept) return;
                answerResendRequest(
                    user, *kept, attempt, at, reporter,
                    [&](const MulticastMessage& copy) { story->resend(user, copy, attempt, at); });
            });
        state.links = std::move(links);
    } else if (plan.scheduled()) {
        state.links = std::make_unique<ScheduledLinks>(multicast, time,
                                                       DelayPlan{plan.seed, plan.copies}, link);
    } else {
        state.links = std::make_unique<TaskPerCopyLinks>(multicast, link);
    }

    for (int i = 0; i < users; ++i) {
        const UserLinks userLinks{story, plan.recover};
        std::thread(process, std::ref(*state.multicastChan[static_cast<std::size_t>(i)]), 2 + i,
                    reporter, std::ref(state.wg), userLinks)
            .detach();
    }
    std::thread(sequencer, std::ref(state.msgChan), users, std::ref(*state.links), reporter)
        .detach();

    state.wg.raise(static_cast<std::int64_t>(messages.size()) * users);
    if (story != nullptr) story->scheduleHandOvers();

    std::uint64_t handed = 0;
    for (const MessagesQueue& entry : messages) {
        ++handed;
        if (story != nullptr) {
            // Each hand-over is shown at its own instant, in its place in the story.
            story->waitForHandOver(handed);
        } else if (entry.waitDuration > 0) {
            deps.sleeper.sleepFor(time.wallSpan(entry.waitDuration));
        }
        state.msgChan.send(entry.incomingMessage);
        const std::string text =
            formatText("SENT MESSAGE, Timestamp %v, Type %s, %s",
                       {deps.clock.nowSeconds(), entry.incomingMessage.messageType,
                        entry.incomingMessage.message});
        report(reporter, MainSection, SuccessLabel.render(text) + '\n', text,
               RunEvent{MainTask,
                        EventKind::HandOver,
                        0,
                        handed,
                        0,
                        entry.incomingMessage.messageType,
                        entry.incomingMessage.message,
                        time.handover(handed),
                        {}});
    }

    if (story != nullptr && !plan.recover) {
        // Lost copies may leave users waiting for ever: once nothing else can
        // happen, each stuck user says what it waits for.
        story->waitIdle();
        if (state.wg.count() > 0) {
            story->checkStuck(static_cast<std::uint64_t>(messages.size()));
            // What the stuck users never display is not waited for.
            state.wg.raise(-state.wg.count());
        }
    }
    state.wg.wait();
    // With recovery, resends and requests may still be on their way when every
    // user has displayed every number; they are not part of the run any more.
    if (story != nullptr) story->stop();
    // The sequencer may still be drawing its last lines (with instant links a
    // user can display a message before the sequencer has logged sending it),
    // so the final drawing takes the board's lock like every other drawing.
    const std::lock_guard<std::mutex> lock(state.board.m);
    area.finish(state.board.drawingRows);
}

}  // namespace qvaro
