// Runs told as one story in run time: exact events of designed stories computed
// without waiting, the end of the run as a step of the story, stuck users at
// the last step's instant, and the live story telling the computed one at every
// speed, for many seeds, losses and recoveries.

#include "core/story/story.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/colour_guard.h"
#include "console/discarding_terminal.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

// Instants in the events are nanoseconds counted from the start of the run, while Start is a
// wall-clock time in whole seconds. A step at 3 * S is therefore printed as Timestamp 1700000003.
constexpr std::int64_t S = NanosPerSecond;
constexpr std::int64_t Start = 1'700'000'000;

// The type comes first here but second in IncomingMessage. The pause is in nanoseconds and is
// waited before this message is handed over. Tests that want a user as sender, or an uplink delay,
// set those fields on the result.
MessagesQueue entry(const char* type, const std::string& word, std::int64_t pause = 0) {
    return MessagesQueue{IncomingMessage{word, type}, pause, 0};
}

// The seconds are added to the time a copy of that type takes anyway. A text sent at 0 s with
// after(0) arrives at 1 s, and one sent at 1 s with after(4) arrives at 1 + 1 + 4 = 6 s.
constexpr CopyPlan after(int seconds) { return CopyPlan{CopyPlan::Kind::Fixed, seconds}; }
constexpr CopyPlan Lost{CopyPlan::Kind::Lost, 0};

using Event = std::tuple<EventKind, std::uint64_t, std::int64_t, std::string>;

// Keeps the order of the record, so comparing the result with a list checks order, instants and
// texts at once. The line and attempt of an event are dropped and stay unchecked here.
std::vector<Event> eventsOfUser(const std::vector<RunEvent>& events, int user) {
    std::vector<Event> out;
    for (const RunEvent& e : events) {
        if (e.task == userTask(user)) out.emplace_back(e.kind, e.seq, e.instant, e.text);
    }
    return out;
}

// Fits only messages of type text whose word is "m" and their own number. tail(2, 3) gives ",
// Timestamp 1700000003, Seq 2, Type text, m2".
std::string tail(std::uint64_t seq, std::int64_t second) {
    return ", Timestamp " + std::to_string(Start + second) + ", Seq " + std::to_string(seq) +
           ", Type text, m" + std::to_string(seq);
}
Event shown(std::uint64_t seq, std::int64_t second) {
    return {EventKind::Displayed, seq, second * S,
            "RECEIVED MESSAGE AND DISPLAY" + tail(seq, second)};
}
Event held(std::uint64_t seq, std::int64_t second) {
    return {EventKind::HeldBack, seq, second * S,
            "RECEIVED MESSAGE AND ADDED TO BUFFER" + tail(seq, second)};
}
// The second is that of the display, not of the arrival: in the order 3, 2, 1 number 3 arrives at
// 1 s but is drained at 3 s, when number 1 closes the gap.
Event drained(std::uint64_t seq, std::int64_t second) {
    return {EventKind::DisplayedFromBuffer, seq, second * S,
            "DISPLAY FROM BUFFER" + tail(seq, second)};
}

// The arrivals must be a permutation of 1 to n, because each number picks the message whose delay
// is set.
struct OrderCase {
    std::vector<std::uint64_t> arrivals;  // User 2's, one a second from 1 s on
    std::vector<Event> expected;
};

class StoryOfArrivals : public testing::TestWithParam<OrderCase> {};

// No message has a pause, so all are sent at instant 0 and only the delay of a copy decides when
// it arrives. For the order 3, 2, 1 user 2's copies get 0, 1 and 2 extra seconds and arrive at 1,
// 2 and 3 s.
TEST_P(StoryOfArrivals, GivesEveryLineItsInstantWithoutWaiting) {
    const ColourGuard colour(false);
    const auto& arrivals = GetParam().arrivals;
    std::vector<MessagesQueue> messages;
    StoryPlan plan;
    plan.users = 2;
    for (std::size_t k = 0; k < arrivals.size(); ++k)
        messages.push_back(entry("text", "m" + std::to_string(k + 1)));
    // Fixes every copy first, user 1's included, so that no delay is left to chance. The loop
    // below then changes only user 2's.
    plan.copies.resize(arrivals.size(), {after(0), after(0)});
    // Numbers start at 1 and rows of the plan at 0, hence the minus one; column 1 is user 2. The
    // j-th arrival, counted from 0, lands at 1 + j seconds.
    for (std::size_t j = 0; j < arrivals.size(); ++j)
        plan.copies[arrivals[j] - 1][1] = after(static_cast<int>(j));
    const std::vector<RunEvent> events = computeStory(messages, plan, Start);
    EXPECT_EQ(eventsOfUser(events, 2), GetParam().expected);
}

// The last case shows a partial drain: number 1 at 3 s releases 2, but 4 has to stay until 3
// arrives at 4 s.
INSTANTIATE_TEST_SUITE_P(
    Orders, StoryOfArrivals,
    testing::Values(OrderCase{{1, 2, 3}, {shown(1, 1), shown(2, 2), shown(3, 3)}},
                    OrderCase{{3, 2, 1},
                              {held(3, 1), held(2, 2), shown(1, 3), drained(2, 3), drained(3, 3)}},
                    OrderCase{{2, 4, 1, 3},
                              {held(2, 1), held(4, 2), shown(1, 3), drained(2, 3), shown(3, 4),
                               drained(4, 4)}}),
    [](const auto& param) {
        // GoogleTest wants names of letters and digits that are unique in the suite, so the order
        // itself is the name, such as Order2413.
        std::string name = "Order";
        for (const auto seq : param.param.arrivals) name += std::to_string(seq);
        return name;
    });

TEST(Story, TheSequencerNumbersAndSendsAtTheHandOver) {
    const ColourGuard colour(false);
    StoryPlan plan;
    plan.users = 2;
    const std::vector<RunEvent> events =
        computeStory({entry("text", "a"), entry("image", "b", 3 * S)}, plan, Start);
    std::vector<std::tuple<TaskIndex, EventKind, int, std::uint64_t, std::int64_t>> sequencer;
    for (const RunEvent& e : events) {
        // Relies on the main task and the sequencer having the lowest indexes, with the users'
        // tasks above them. What users do depends on delays this test leaves open, so it is kept
        // out.
        if (e.task <= SequencerTask)
            sequencer.emplace_back(e.task, e.kind, e.user, e.seq, e.instant);
    }
    using T = decltype(sequencer)::value_type;
    // The main task's hand-over, the numbering and the copies to users 1 and 2 share one instant
    // and stand in that order. The user field names the receiver of a copy and is 0 in the other
    // rows. The second message follows its pause of 3 s, so all four of its events are at 3 * S.
    EXPECT_EQ(sequencer, (std::vector<T>{{MainTask, EventKind::HandOver, 0, 1, 0},
                                         {SequencerTask, EventKind::Sequenced, 0, 1, 0},
                                         {SequencerTask, EventKind::CopySent, 1, 1, 0},
                                         {SequencerTask, EventKind::CopySent, 2, 1, 0},
                                         {MainTask, EventKind::HandOver, 0, 2, 3 * S},
                                         {SequencerTask, EventKind::Sequenced, 0, 2, 3 * S},
                                         {SequencerTask, EventKind::CopySent, 1, 2, 3 * S},
                                         {SequencerTask, EventKind::CopySent, 2, 2, 3 * S}}));
}

// A number reaches the screen either on arrival or out of the buffer. Both kinds must count, or a
// user that held something back would seem to miss it.
bool isDisplay(const RunEvent& e) {
    return e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer;
}

// A step due at the instant of the last display, or after it, is not part of
// the run: the announcement of the last number below is due when the copies
// arrive (both at 1 s), and goes after them.
TEST(Story, EndsWithTheStepOfTheLastDisplay) {
    StoryPlan plan;
    plan.recover = true;
    plan.copies = {{after(0), after(0), after(0)}};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        plan.seed = seed;
        const std::vector<RunEvent> events = computeStory({entry("text", "Hi")}, plan);
        // An assertion that stops the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(isDisplay(events.back())) << "seed " << seed;
        for (const RunEvent& e : events)
            EXPECT_NE(e.kind, EventKind::LastSeqReceived) << "seed " << seed;
    }
}

// Only B's copies to users 1 and 3 are lost. Having displayed A, these two hold nothing back that
// would show a gap, so their text names no missing number. User 2 gets both messages and must not
// appear among the stuck.
TEST(Story, StuckUsersSayWhatTheyWaitForAtTheLastStepInUserOrder) {
    const ColourGuard colour(false);
    StoryPlan plan;
    plan.copies = {{after(0), after(0), after(0)}, {Lost, after(4), Lost}};
    const std::vector<RunEvent> events =
        computeStory({entry("text", "A"), entry("text", "B", S)}, plan, Start);
    std::vector<std::tuple<TaskIndex, std::int64_t, std::string>> stuck;
    // Takes the latest instant of all other events, so that the stuck lines can be held against
    // the last real step and not just against each other.
    std::int64_t lastBefore = 0;
    for (const RunEvent& e : events) {
        if (e.kind == EventKind::Stuck)
            stuck.emplace_back(e.task, e.instant, e.text);
        else
            lastBefore = std::max(lastBefore, e.instant);
    }
    EXPECT_EQ(lastBefore, 6 * S) << "User 2's copy of B arrives at 1 + 1 + 4 s";
    using T = decltype(stuck)::value_type;
    EXPECT_EQ(stuck,
              (std::vector<T>{{userTask(1), 6 * S, "STUCK, waiting for more?, held back: none"},
                              {userTask(3), 6 * S, "STUCK, waiting for more?, held back: none"}}));
    // Together with the list above this shows that the stuck lines close the record, with no step
    // after them.
    EXPECT_EQ(events.back().kind, EventKind::Stuck);
}

// A scenario drawn from the seed: 1 to 8 messages of every type with pauses of
// 0 to 3 s, some copies fixed or lost.
struct Drawn {
    std::vector<MessagesQueue> messages;
    RunPlan plan;
};

// The scenario comes from a generator of its own, while plan.seed hands the plain seed to the run.
// Each draw depends on those before it, so adding, removing or moving one gives the same seeds
// other scenarios, including the ones picked by number in the real-clock test.
Drawn drawScenario(std::uint64_t seed) {
    SplitMixRandom draw(seed * 7919);
    Drawn d;
    const char* const types[] = {"text", "image", "video"};
    const auto count = 1 + draw.below(8);
    d.plan.users = static_cast<int>(1 + draw.below(4));
    for (std::uint64_t k = 0; k < count; ++k) {
        d.messages.push_back(entry(types[draw.below(3)], "w" + std::to_string(k),
                                   k == 0 ? 0 : static_cast<std::int64_t>(draw.below(4)) * S));
        // Half the messages come from users, some with a fixed uplink delay.
        if (draw.below(2) == 0) {
            // Gives 1 to users. A message that skips this branch keeps sender 0 and is handed over
            // by the main task.
            d.messages.back().sender = static_cast<int>(
                1 + draw.below(static_cast<std::uint64_t>(std::max(d.plan.users, 1))));
            // Gives -1 to 4. The uplink test further down uses 0 and 4 as fixed extra seconds.
            d.messages.back().uplinkExtra = static_cast<int>(draw.below(6)) - 1;
        }
        std::vector<CopyPlan> copies;
        for (int u = 0; u < d.plan.users; ++u) {
            // Of six equal picks one loses the copy, one fixes its delay at 0 to 4 extra seconds,
            // and four leave the default plan.
            const auto pick = draw.below(6);
            copies.push_back(pick == 0   ? Lost
                             : pick == 1 ? after(static_cast<int>(draw.below(5)))
                                         : CopyPlan{});
        }
        d.plan.copies.push_back(copies);
    }
    d.plan.seed = seed;
    d.plan.loss = draw.below(2) == 0 ? 0.0 : 0.3;
    d.plan.recover = draw.below(3) != 0;
    // Gives 1 to 14 s in half the scenarios; the others keep the plan's default.
    if (draw.below(2) == 0)
        d.plan.resendAfter = (1 + static_cast<std::int64_t>(draw.below(14))) * S;
    // Half the scenarios have users that crash, most of them coming back, and a
    // few a sequencer that crashes.
    if (draw.below(2) == 0) {
        // Tells for each process whether it is down after the faults drawn so far. Index 0 is the
        // sequencer and 1 to users are the users, hence the extra place.
        std::vector<bool> down(static_cast<std::size_t>(d.plan.users) + 1, false);
        for (std::uint64_t k = draw.below(4); k > 0; --k) {
            ProcessFault fault;
            fault.process =
                static_cast<int>(draw.below(static_cast<std::uint64_t>(d.plan.users) + 1));
            // A sequencer pick stands only one time in four and only while the sequencer is up;
            // otherwise user 1, who always exists, takes the fault. The sequencer thus crashes at
            // most once and is not restarted, which the checks of the live story count on.
            if (fault.process == SequencerProcess && (draw.below(4) != 0 || down[0]))
                fault.process = 1;
            const auto at = static_cast<std::size_t>(fault.process);
            // Faults of one process alternate, beginning with a crash, so a restart always has a
            // crash before it. User 2 drawn three times crashes, restarts and crashes again.
            fault.kind = down[at] ? ProcessFault::Kind::Restart : ProcessFault::Kind::Crash;
            down[at] = !down[at];
            // Keeps the faults in rising order of the message count they follow. If the last fault
            // had 3 and the draw gives 1, the new one gets 3 as well. The draw itself runs from 0
            // to count.
            fault.after = std::max<std::size_t>(
                d.plan.faults.empty() ? 0 : d.plan.faults.back().after, draw.below(count + 1));
            fault.waitDuration = static_cast<std::int64_t>(draw.below(4)) * S;
            d.plan.faults.push_back(fault);
        }
    }
    return d;
}

// The plan must have a seed, as it is dereferenced unchecked; drawScenario sets one. Speed is left
// out because a computed story does not wait. Whatever else shapes a story has to be carried over
// here, or the live and the computed run would follow different plans.
StoryPlan storyPlanOf(const RunPlan& plan) {
    StoryPlan story{*plan.seed, plan.users, plan.copies, plan.loss, plan.recover, plan.resendAfter};
    story.faults = plan.faults;
    return story;
}

// Turns each event into one string, so that a failed comparison shows readable lines. The instant
// is compared to the nanosecond; only the printed timestamp is masked, because it depends on when
// the run began.
std::vector<std::string> comparable(const std::vector<RunEvent>& events) {
    // Matches the sign and the whole digits only, so a fraction behind a decimal point stays in
    // the text and is still compared.
    static const std::regex stamp("Timestamp -?[0-9]+");
    std::vector<std::string> out;
    for (const RunEvent& e : events) {
        out.push_back(std::to_string(e.task) + " " + eventKindName(e.kind) + " u" +
                      std::to_string(e.user) + " s" + std::to_string(e.seq) + " a" +
                      std::to_string(e.attempt) + " l" + std::to_string(e.line) + " @" +
                      std::to_string(e.instant) + " " +
                      std::regex_replace(e.text, stamp, "Timestamp T"));
    }
    return out;
}

// A clock that moves only when the run sleeps.
class SleepingClock final : public Clock, public Sleeper {
public:
    std::int64_t nowNanos() override { return now; }
    void sleepFor(std::int64_t nanos) override {
        // Requests of zero or less are ignored, so the time cannot run backwards.
        if (nanos > 0) now += nanos;
    }
    // Nanoseconds since the epoch, 1.7e18 here, which fits a signed 64-bit integer with its limit
    // near 9.2e18.
    std::int64_t now = Start * S;
};

// The run's tasks may go on waiting after the story has ended, so the state, recorder and terminal
// are kept forever. The clock and the sleeper are only referred to and must live as long, which
// the callers see to. The events are returned as a copy.
std::vector<RunEvent> tellLive(const Drawn& d, Clock& clock, Sleeper& sleeper) {
    RunState& state = keepForever(makeRunState());
    auto& recorder = makeForever<MemoryRecorder>();
    runSimulation(d.messages, state,
                  SimulationDeps{makeForever<DiscardingTerminal>(), clock, sleeper, programRandom(),
                                 &recorder},
                  d.plan);
    return recorder.events;
}

TEST(LiveStory, TellsTheComputedStoryForManySeedsLossesAndRecoveries) {
    const ColourGuard colour(false);
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        Drawn d = drawScenario(seed);
        // Odd seeds run slowly and even ones fast. With a clock that jumps ahead at each sleep,
        // the slow runs cost no real time.
        d.plan.speed = seed % 2 == 0 ? 1000 : 0.5;
        // One object serves as clock and sleeper, so that the sleeps of the run are what moves the
        // time it reads.
        auto& clock = makeForever<SleepingClock>();
        const std::vector<RunEvent> live = tellLive(d, clock, clock);
        // The live run's lines carry run time, as many decimals as the story needs.
        const std::vector<RunEvent> computed = computeRunTimeStory(d.messages, storyPlanOf(d.plan));
        // Stops at the first seed that differs, because the checks below would only repeat the
        // same failure in other words.
        ASSERT_EQ(comparable(live), comparable(computed)) << "seed " << seed;

        // Every user displays each number once and in order, unless it is
        // stuck; with recovery, every user up at the end displays them all, unless
        // the sequencer crashed.
        std::uint64_t numbered = 0;
        // Set once and not cleared, since drawn scenarios do not restart the sequencer.
        bool sequencerDown = false;
        for (const RunEvent& e : live) {
            numbered += e.kind == EventKind::Sequenced ? 1 : 0;
            sequencerDown |= e.kind == EventKind::Crashed && e.task == SequencerTask;
        }
        for (int u = 1; u <= d.plan.users; ++u) {
            std::uint64_t next = 1;
            bool stuck = false;
            bool down = false;
            bool crashed = false;
            for (const RunEvent& e : live) {
                if (e.task != userTask(u)) continue;
                if (isDisplay(e)) {
                    // The counter moves with every display and is not reset by a restart. Displays
                    // of 1, 2, 4 fail at 4, where 3 was due, and a user that comes back must not
                    // show old numbers again.
                    EXPECT_EQ(e.seq, next++) << "seed " << seed << " user " << u;
                }
                stuck |= e.kind == EventKind::Stuck;
                // down follows the latest crash or restart, while crashed stays true once set. A
                // user that crashed and came back ends with down false and crashed true.
                if (e.kind == EventKind::Crashed || e.kind == EventKind::Restarted)
                    down = e.kind == EventKind::Crashed;
                crashed |= e.kind == EventKind::Crashed;
            }
            // Completeness is asked for in two cases: with recovery, when the user is up at the
            // end and the sequencer did not crash, or when the user neither got stuck nor crashed.
            // A user that restarted without recovery may lack numbers and is left out.
            if ((d.plan.recover && !down && !sequencerDown) || (!stuck && !crashed)) {
                // next stands one past the last number displayed, so after all of 5 numbers it is
                // 6.
                EXPECT_EQ(next, numbered + 1) << "seed " << seed << " user " << u;
            }
        }
    }
}

// With the real clock, the same scenario and seed end on the same record at two
// speeds and twice at one, apart from the timestamps.
TEST(LiveStory, RepeatsExactlyAtEverySpeedOnTheRealClock) {
    const ColourGuard colour(false);
    for (const std::uint64_t seed : {3, 4, 11, 26}) {
        Drawn d = drawScenario(seed);
        // Recovery and losses are forced on, whatever was drawn, so that each of these runs has
        // resending to repeat. Between the runs only the speed changes.
        d.plan.recover = true;
        d.plan.loss = 0.3;
        d.plan.speed = 1000;
        const auto first = comparable(tellLive(d, wallClock(), realSleeper()));
        const auto second = comparable(tellLive(d, wallClock(), realSleeper()));
        d.plan.speed = 400;
        const auto slower = comparable(tellLive(d, wallClock(), realSleeper()));
        EXPECT_EQ(first, second) << "seed " << seed;
        EXPECT_EQ(first, slower) << "seed " << seed;
    }
}

// Checked from the record alone, without the protocol's code: with several
// senders and no losses, every user displays every message exactly once, all in
// one order, and a sender displays its own message only when its number comes.
TEST(Story, SeveralSendersGiveOneOrderAndSendersWaitForTheirNumber) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Drawn d = drawScenario(seed);
        StoryPlan plan = storyPlanOf(d.plan);
        // With losses, planned copies and faults removed, nothing keeps a message from a user, so
        // each one must be displayed everywhere. Senders, pauses and the seed stay as drawn.
        plan.loss = 0;
        plan.copies.clear();
        plan.faults.clear();
        const std::vector<RunEvent> events = computeStory(d.messages, plan);

        // The number each line got, and when, from the sequencer's events.
        std::map<std::uint64_t, std::pair<std::uint64_t, std::int64_t>> numberOfLine;
        std::uint64_t expectedNumber = 1;
        for (const RunEvent& e : events) {
            if (e.kind != EventKind::Sequenced) continue;
            EXPECT_EQ(e.seq, expectedNumber++) << "seed " << seed;
            // Lines are counted from 1 in the order of the input, hence the minus one. A message
            // of the main task has sender 0.
            EXPECT_EQ(e.user, d.messages[e.line - 1].sender) << "seed " << seed;
            numberOfLine[e.line] = {e.seq, e.instant};
        }
        // Must hold before the lookups below: operator[] would quietly add a zero entry for a line
        // that got no number.
        ASSERT_EQ(numberOfLine.size(), d.messages.size()) << "seed " << seed;

        std::vector<std::vector<std::uint64_t>> shownLines(static_cast<std::size_t>(plan.users));
        for (const RunEvent& e : events) {
            const int u = userOfTask(e.task);
            // userOfTask gives 0 for a task that belongs to no user, and those events are passed
            // over.
            if (u == 0 || !isDisplay(e)) continue;
            shownLines[static_cast<std::size_t>(u - 1)].push_back(e.line);
            const auto& [number, numberedAt] = numberOfLine[e.line];
            // The line was added just above, so the size is the place of this display, counted
            // from 1. The third display of a user must carry number 3, which rules out gaps and
            // repeats.
            EXPECT_EQ(number, shownLines[static_cast<std::size_t>(u - 1)].size())
                << "seed " << seed << ": user " << u << " displays in number order";
            EXPECT_GE(e.instant, numberedAt) << "seed " << seed;
        }
        for (const auto& lines : shownLines) {
            // front() needs at least one user, which drawScenario ensures. Equal lists mean one
            // order, and the set below shows that no message is missing from it.
            EXPECT_EQ(lines, shownLines.front()) << "seed " << seed << ": one order for all";
            EXPECT_EQ(std::set<std::uint64_t>(lines.begin(), lines.end()).size(), d.messages.size())
                << "seed " << seed << ": every message once";
        }
        // A user's own message: sent before it is numbered, displayed after.
        for (const RunEvent& e : events) {
            // The main task's messages are numbered at the very instant of the hand-over, so the
            // strict comparison below would fail for them. A user's message first spends time on
            // the uplink.
            if (e.kind != EventKind::HandOver || e.task == MainTask) continue;
            EXPECT_LT(e.instant, numberOfLine[e.line].second) << "seed " << seed;
        }
    }
}

// Both messages come from users, so numbers follow arrival at the sequencer and not sending. The
// text overtakes the video: 0.5 + 1 + 4 = 5.5 s against 10 s.
TEST(Story, AUsersMessageTravelsTheUplinkAndIsNumberedInArrivalOrder) {
    const ColourGuard colour(false);
    std::vector<MessagesQueue> messages{entry("video", "Clip"), entry("text", "Hi", S / 2)};
    messages[0].sender = 2;
    messages[0].uplinkExtra = 0;  // reaches the sequencer at 10 s
    messages[1].sender = 1;
    messages[1].uplinkExtra = 4;  // sent at 0.5 s, reaches it at 5.5 s
    StoryPlan plan;
    plan.users = 2;
    plan.copies = {{after(0), after(0)}, {after(0), after(0)}};
    const std::vector<RunEvent> events = computeStory(messages, plan, Start);
    std::vector<std::tuple<TaskIndex, EventKind, std::uint64_t, std::int64_t, std::string>> lines;
    for (const RunEvent& e : events) {
        if (e.kind == EventKind::HandOver || e.kind == EventKind::Sequenced)
            lines.emplace_back(e.task, e.kind, e.seq, e.instant, e.text);
    }
    using T = decltype(lines)::value_type;
    // A user's hand-over has seq 0, as the number is given only on arrival. Timestamps are cut to
    // whole seconds: 0.5 s prints as 1700000000 and 5.5 s as 1700000005.
    EXPECT_EQ(
        lines,
        (std::vector<T>{{userTask(2), EventKind::HandOver, 0, 0,
                         "SENT MESSAGE TO SEQUENCER, Timestamp 1700000000, Type video, Clip"},
                        {userTask(1), EventKind::HandOver, 0, S / 2,
                         "SENT MESSAGE TO SEQUENCER, Timestamp 1700000000, Type text, Hi"},
                        {SequencerTask, EventKind::Sequenced, 1, 5 * S + S / 2,
                         "RECEIVED MESSAGE FROM USER 1, Timestamp 1700000005, Type text, Hi"},
                        {SequencerTask, EventKind::Sequenced, 2, 10 * S,
                         "RECEIVED MESSAGE FROM USER 2, Timestamp 1700000010, Type video, Clip"}}));
    // User 2 sent first, yet displays its own video second: its number is 2.
    std::vector<std::uint64_t> user2;
    for (const RunEvent& e : events)
        if (e.task == userTask(2) && isDisplay(e)) user2.push_back(e.line);
    EXPECT_EQ(user2, (std::vector<std::uint64_t>{2, 1}));
}

}  // namespace
}  // namespace qvaro
