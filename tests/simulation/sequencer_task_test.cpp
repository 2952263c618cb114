/*
 * Checks that messages are numbered from 1 in the order they are taken and that each of the three
 * users gets one copy of each. The first test calls sequenceMessage directly; the second runs the
 * sequencer as a detached thread fed through a channel. Copies are read back from the users'
 * channels, log lines from the board and delays from the sleeper's record. As that thread can
 * outlive its test, the objects it refers to are made to last beyond the test's end.
 */
#include "simulation/program_random.h"
#include "simulation/sequencer_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

using Channels = std::array<std::unique_ptr<Channel<MulticastMessage>>, n>;

Channels& makeChannels() {
    auto& channels = makeForever<Channels>();
    for (auto& c : channels) c = std::make_unique<Channel<MulticastMessage>>();
    return channels;
}

struct Rig {
    SectionBoard& board = makeForever<SectionBoard>();
    RecordingTerminal& terminal = makeForever<RecordingTerminal>();
    LiveArea& area = makeForever<LiveArea>(terminal);
    // The clock stands half a second past a full one, and the expected lines say 1700000042: the
    // fraction is dropped.
    FakeClock& clock = makeForever<FakeClock>(1'700'000'042'500'000'000);
    RecordingSleeper& sleeper = makeForever<RecordingSleeper>();
    Reporter reporter{board, area, clock};
    LinkDeps link{clock, sleeper, programRandom()};
};

TEST(Sequencer, NumbersEachMessageAndLogsOneDeliveryPerUser) {
    const ColourGuard colour(false);
    Rig rig;
    Channels& channels = makeChannels();
    SequencerState state;
    sequenceMessage(state, IncomingMessage{"hello", "text"}, channels, rig.reporter, rig.link);
    sequenceMessage(state, IncomingMessage{"Big", "video"}, channels, rig.reporter, rig.link);
    EXPECT_EQ(state.seq, 2u);

    EXPECT_EQ(rig.board.outputs[1],
              " INFO  RECEIVED MESSAGE, Timestamp 1700000042, Type text, hello\n"
              " SUCCESS  SENT MESSAGE TO USER 1, Timestamp 1700000042, Seq 1, Type text, hello\n"
              " SUCCESS  SENT MESSAGE TO USER 2, Timestamp 1700000042, Seq 1, Type text, hello\n"
              " SUCCESS  SENT MESSAGE TO USER 3, Timestamp 1700000042, Seq 1, Type text, hello\n"
              " INFO  RECEIVED MESSAGE, Timestamp 1700000042, Type video, Big\n"
              " SUCCESS  SENT MESSAGE TO USER 1, Timestamp 1700000042, Seq 2, Type video, Big\n"
              " SUCCESS  SENT MESSAGE TO USER 2, Timestamp 1700000042, Seq 2, Type video, Big\n"
              " SUCCESS  SENT MESSAGE TO USER 3, Timestamp 1700000042, Seq 2, Type video, Big\n");
    // Each message logs one received line and three sent lines, and each line must draw the
    // terminal once: 2 * (1 + 3) = 8.
    EXPECT_EQ(rig.terminal.drawings.size(), 8u);

    for (auto& channel : channels) {
        // A set ignores arrival order, so the copies of the two messages may come either way
        // round.
        std::set<std::pair<std::uint64_t, std::string>> got;
        for (int i = 0; i < 2; ++i) {
            const MulticastMessage m = channel->receive();
            got.insert({m.seq, m.message + "/" + m.messageType});
        }
        EXPECT_EQ(got, (std::set<std::pair<std::uint64_t, std::string>>{{1, "hello/text"},
                                                                        {2, "Big/video"}}));
    }
}

TEST(Sequencer, TheTaskGivesTheKthMessageTakenSeqKForEveryUser) {
    Rig rig;
    Channels& channels = makeChannels();
    auto& msgChan = makeForever<Channel<IncomingMessage>>();
    // std::thread copies its arguments, so the detached task keeps its own reporter and link when
    // rig is gone; std::ref makes it read the very channel the test sends on.
    std::thread(sequencer, std::ref(msgChan), MulticastList(channels), rig.reporter, rig.link)
        .detach();
    for (const char* word : {"one", "two", "three"}) msgChan.send(IncomingMessage{word, "image"});
    for (auto& channel : channels) {
        std::set<std::pair<std::uint64_t, std::string>> got;
        for (int i = 0; i < 3; ++i) {
            const MulticastMessage m = channel->receive();
            got.insert({m.seq, m.message});
        }
        EXPECT_EQ(got, (std::set<std::pair<std::uint64_t, std::string>>{
                           {1, "one"}, {2, "two"}, {3, "three"}}));
    }
    // The copies can all arrive before the task has logged its last lines: let it
    // finish them, so that it waits idle when the test ends and the process exits.
    const auto linesLogged = [&rig] {
        std::lock_guard lock(rig.board.m);
        return std::count(rig.board.outputs[1].begin(), rig.board.outputs[1].end(), '\n');
    };
    // Three messages log 3 * (1 + 3) = 12 lines; the loop makes at most 2,000 tries 5 ms apart,
    // about 10 s.
    for (int i = 0; i < 2000 && linesLogged() < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(linesLogged(), 12);
    // Every delivery slept an image delay: 5 to 9 seconds.
    const auto sleeps = rig.sleeper.sleeps();
    // Three messages for three users make 9 deliveries, each with one sleep.
    ASSERT_EQ(sleeps.size(), 9u);
    for (const auto& s : sleeps) {
        EXPECT_GE(s.nanos, 5 * NanosPerSecond);
        EXPECT_LE(s.nanos, 9 * NanosPerSecond);
    }
}

}  // namespace
}  // namespace qvaro
