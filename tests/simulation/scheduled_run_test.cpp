// Runs scheduled in run time: seeded stories that repeat at every speed, copies
// released in order of (arrival, number), fixed delays from a prepared scenario,
// and any number of users.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "console/colour_guard.h"
#include "console/discarding_terminal.h"
#include "console/recording_terminal.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

MessagesQueue entry(const char* type, const char* word, std::int64_t pauseNanos = 0) {
    return MessagesQueue{IncomingMessage{word, type}, pauseNanos, 0};
}

struct Outcome {
    std::string board;  // timestamps masked
    std::vector<RunEvent> events;
};

// A story's lines carry run time, the same at every speed; wall-clock
// timestamps are masked should any appear.
std::string maskTimestamps(const std::string& text) {
    static const std::regex stamp("Timestamp -?[0-9]+");
    return std::regex_replace(text, stamp, "Timestamp T");
}

// Runs the scenario to its end with the real clock and returns the final board.
Outcome runToEnd(const std::vector<MessagesQueue>& messages, const RunPlan& plan,
                 Terminal* terminal = nullptr) {
    // Tasks may still use the state and the recorder after runSimulation has returned, so neither
    // may be a local that ends with this function.
    RunState& state = keepForever(makeRunState());
    auto& recorder = makeForever<MemoryRecorder>();
    Terminal& out = terminal != nullptr ? *terminal : makeForever<DiscardingTerminal>();
    runSimulation(messages, state,
                  SimulationDeps{out, wallClock(), realSleeper(), programRandom(), &recorder},
                  plan);
    // The sequencer may still be writing its last lines.
    const std::size_t sequencerLines =
        1 + messages.size() * (1 + static_cast<std::size_t>(plan.users));
    // Each message takes one received line and one line per user: 3 messages for 2 users make 9
    // lines, and the loop waits for 3 more line breaks, 12 in all. It gives up after 2,000 tries
    // about 1 ms apart, and then the outcome is read as it stands.
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard lock(state.board.m);
            const auto& section = state.board.outputs[1];
            if (static_cast<std::size_t>(std::count(section.begin(), section.end(), '\n')) >=
                sequencerLines + 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(state.board.m);
    // Tasks record in the order in which their threads happen to run; sorting by run time lets the
    // records of two runs be compared one by one.
    sortByRunTime(recorder.events);
    return Outcome{maskTimestamps(state.board.getAllSectionOutputString()), recorder.events};
}

// Zero pauses give several messages the same hand-over: film and hi at 0 s, cat and yo at 2 s,
// clip at 2.5 s, and end, dog and ok at 5.5 s. The mixed types then let copies overtake each
// other.
std::vector<MessagesQueue> classScenario() {
    return {entry("video", "film"),
            entry("text", "hi", 0),
            entry("image", "cat", 2 * NanosPerSecond),
            entry("text", "yo", 0),
            entry("video", "clip", NanosPerSecond / 2),
            entry("text", "end", 3 * NanosPerSecond),
            entry("image", "dog", 0),
            entry("text", "ok", 0)};
}

TEST(ScheduledRun, TheSameSeedTellsTheSameStoryAtEverySpeed) {
    const ColourGuard colour(false);
    RunPlan fast;
    fast.seed = 7;
    fast.speed = 1000;
    RunPlan slower = fast;
    slower.speed = 200;
    // The second run at speed 1000 checks that equal plans repeat, the one at 200 that the speed
    // changes nothing on the board.
    const Outcome first = runToEnd(classScenario(), fast);
    const Outcome again = runToEnd(classScenario(), fast);
    const Outcome slow = runToEnd(classScenario(), slower);
    EXPECT_EQ(first.board, again.board);
    EXPECT_EQ(first.board, slow.board);

    // The record, in run-time order, is the same on every run apart from the
    // wall-clock timestamps its texts quote.
    ASSERT_EQ(first.events.size(), slow.events.size());
    for (std::size_t i = 0; i < first.events.size(); ++i) {
        const RunEvent& a = first.events[i];
        const RunEvent& b = slow.events[i];
        EXPECT_EQ(std::tie(a.instant, a.task, a.kind, a.seq, a.user, a.word),
                  std::tie(b.instant, b.task, b.kind, b.seq, b.user, b.word))
            << i;
        EXPECT_EQ(maskTimestamps(a.text), maskTimestamps(b.text));
    }

    RunPlan otherSeed = fast;
    otherSeed.seed = 8;
    EXPECT_NE(runToEnd(classScenario(), otherSeed).board, first.board)
        << "another seed should tell another story for this scenario";
}

TEST(ScheduledRun, FixedDelaysTellTheDesignedStory) {
    const ColourGuard colour(false);
    // A video overtaken by two texts at every user; user 2 gets the second text
    // before the first.
    RunPlan plan;
    plan.seed = 1;
    plan.speed = 1000;
    // Rows are messages and columns are users. A video takes 10 s and a text 1 s before the fixed
    // seconds are added: film reaches user 1 at 10 + 4 = 14 s and user 2 at 10 + 0 = 10 s, while a
    // reaches user 2 at 1 + 3 = 4 s.
    plan.copies = {{{CopyPlan::Kind::Fixed, 4}, {CopyPlan::Kind::Fixed, 0}},
                   {{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 3}},
                   {{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 0}}};
    plan.users = 2;
    const Outcome run =
        runToEnd({entry("video", "film"), entry("text", "a", 0), entry("text", "b", 0)}, plan);
    // Messages a and b both arrive at 1 s here, and the lower number is told first. Neither can be
    // shown until Seq 1 comes at 14 s, and all three displays carry that instant.
    const std::string user1 =
        "\n### User  1\n\n"
        " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, at 1.0 s, Seq 2, Type text, a\n"
        " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, at 1.0 s, Seq 3, Type text, b\n"
        " SUCCESS  RECEIVED MESSAGE AND DISPLAY, at 14.0 s, Seq 1, Type video, film\n"
        " SUCCESS  DISPLAY FROM BUFFER, at 14.0 s, Seq 2, Type text, a\n"
        " SUCCESS  DISPLAY FROM BUFFER, at 14.0 s, Seq 3, Type text, b\n";
    const std::string user2 =
        "\n#### User  2\n\n"
        " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, at 1.0 s, Seq 3, Type text, b\n"
        " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, at 4.0 s, Seq 2, Type text, a\n"
        " SUCCESS  RECEIVED MESSAGE AND DISPLAY, at 10.0 s, Seq 1, Type video, film\n"
        " SUCCESS  DISPLAY FROM BUFFER, at 10.0 s, Seq 2, Type text, a\n"
        " SUCCESS  DISPLAY FROM BUFFER, at 10.0 s, Seq 3, Type text, b\n";
    EXPECT_NE(run.board.find(user1 + user2), std::string::npos) << run.board;

    // Arrival instants: the hand-over plus the fixed part by type plus the fixed seconds.
    std::vector<std::int64_t> user2Arrivals;
    for (const RunEvent& e : run.events) {
        // A display from the buffer carries the instant of the message that released it, so
        // counting it would add 10 s twice more to the arrivals.
        if (e.task == userTask(2) && e.kind != EventKind::DisplayedFromBuffer)
            user2Arrivals.push_back(e.instant);
    }
    EXPECT_EQ(user2Arrivals, (std::vector<std::int64_t>{1 * NanosPerSecond, 4 * NanosPerSecond,
                                                        10 * NanosPerSecond}));
}

TEST(ScheduledRun, EveryUserOfManyDisplaysEveryNumberInOrder) {
    const ColourGuard colour(false);
    for (const int users : {1, 5, 9}) {
        RunPlan plan;
        plan.seed = 42;
        plan.speed = 1000;
        plan.users = users;
        const Outcome run = runToEnd(classScenario(), plan);
        for (int u = 1; u <= users; ++u) {
            std::vector<std::uint64_t> shown;
            for (const RunEvent& e : run.events) {
                // Messages drained together share one instant, so getting 1 to 8 in order also
                // depends on how the sorted record arranges equal instants.
                if (e.task == userTask(u) &&
                    (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer))
                    shown.push_back(e.seq);
            }
            EXPECT_EQ(shown, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}))
                << users << " users, user " << u;
        }
        // The heading of the last user must be there and that of one user more must not; the line
        // break keeps the number from matching the start of a longer one.
        EXPECT_NE(run.board.find("User  " + std::to_string(users) + "\n"), std::string::npos);
        EXPECT_EQ(run.board.find("User  " + std::to_string(users + 1) + "\n"), std::string::npos);
    }
}

// Without a seed the order may differ from run to run, so only the total is checked: 8 messages
// shown to 4 users are 32 displays.
TEST(ScheduledRun, AnUnseededFastRunStillEnds) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.speed = 1000;
    plan.users = 4;
    const Outcome run = runToEnd(classScenario(), plan);
    std::size_t displays = 0;
    for (const RunEvent& e : run.events)
        displays += e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer;
    EXPECT_EQ(displays, 8u * 4u);
}

// Every pause is 0, so all 10,000 messages are due at once, and a thread for each copy would need
// at least 10,000 of them.
TEST(ScheduledRun, TenThousandMessagesAtOnceNeedNoTaskPerCopy) {
    const ColourGuard colour(false);
    std::vector<MessagesQueue> messages;
    const char* const types[] = {"text", "image", "video"};
    for (int i = 0; i < 10'000; ++i) messages.push_back(entry(types[i % 3], "w"));
    RunPlan plan;
    plan.speed = 1000;
    plan.seed = 3;
    RunState& state = keepForever(makeRunState());
    auto& terminal = makeForever<DiscardingTerminal>();
    runSimulation(messages, state,
                  SimulationDeps{terminal, wallClock(), realSleeper(), programRandom()}, plan);
    // Only the counter is read, so the test need not wait for the sequencer's last lines: it must
    // already be back at 0 when runSimulation returns.
    EXPECT_EQ(state.wg.count(), 0);
}

}  // namespace
}  // namespace qvaro
