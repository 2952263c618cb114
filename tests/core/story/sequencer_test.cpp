// The sequencer's part as plain functions: numbering, announcing and answering
// requests, without a task, a channel or a board.

#include "core/story/sequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

// Drives the sequencer's two plain functions on a SequencerState that each test builds up call by
// call, then checks the Effects they return: the sends to users and the lines for the board. A
// message has to be taken before it can be answered for, because answers come from what the state
// kept. The helper fixes the time, so whole board texts can be compared.
SequencerInput inputFor(int users, std::uint64_t line) {
    SequencerInput input;
    input.users = users;
    input.stamp = "at 2 s";
    input.at = 2;
    input.line = line;
    return input;
}

TEST(SequencerTakes, NumbersMessagesInTheOrderTheyArriveAndCopiesEachToEveryUser) {
    SequencerState state;
    sequencerTakes(state, IncomingMessage{"first", "text"}, inputFor(2, 4));
    const Effects effects =
        sequencerTakes(state, IncomingMessage{"second", "image"}, inputFor(2, 1));
    EXPECT_EQ(state.seq, 2u);
    ASSERT_EQ(state.kept.size(), 2u);
    EXPECT_EQ(state.kept[1].line, 1u);

    ASSERT_EQ(effects.sends.size(), 2u);
    for (int user = 1; user <= 2; ++user) {
        const Outgoing& copy = effects.sends[static_cast<std::size_t>(user) - 1];
        EXPECT_EQ(copy.kind, Outgoing::Kind::Copy);
        EXPECT_EQ(copy.user, user);
        EXPECT_EQ(copy.message.seq, 2u);
        EXPECT_EQ(copy.message.line, 1u);
        EXPECT_EQ(copy.message.message, "second");
    }
    // One line for the receipt and one for each copy, so two users give 1 + 2 = 3.
    ASSERT_EQ(effects.lines.size(), 3u);
    EXPECT_EQ(effects.lines[0].text, "RECEIVED MESSAGE, at 2 s, Type image, second");
    EXPECT_EQ(effects.lines[0].event.kind, EventKind::Sequenced);
    EXPECT_EQ(effects.lines[1].text, "SENT MESSAGE TO USER 1, at 2 s, Seq 2, Type image, second");
    for (const BoardLine& line : effects.lines) EXPECT_EQ(line.section, SequencerSection);
}

TEST(SequencerTakes, AnnouncesTheLastNumberOnceItGivesIt) {
    SequencerState state;
    SequencerInput input = inputFor(3, 1);
    // With 2 as the last number, the first take sends just three copies; the second adds an
    // announcement to each user.
    input.announceAt = 2;
    EXPECT_EQ(sequencerTakes(state, IncomingMessage{"a", "text"}, input).sends.size(), 3u);
    const Effects effects = sequencerTakes(state, IncomingMessage{"b", "text"}, input);
    std::vector<int> told;
    for (const Outgoing& out : effects.sends) {
        if (out.kind != Outgoing::Kind::Announcement) continue;
        EXPECT_EQ(out.message.seq, 2u);
        told.push_back(out.user);
    }
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
}

TEST(SequencerAnswers, ResendsWhatItNumberedAndNothingElse) {
    SequencerState state;
    sequencerTakes(state, IncomingMessage{"a", "video"}, inputFor(3, 7));
    // The input's line is 0 here, so the 7 below can only come from the kept message.
    const Effects answered = sequencerAnswers(state, 2, 1, 3, inputFor(3, 0));
    ASSERT_EQ(answered.sends.size(), 1u);
    EXPECT_EQ(answered.sends[0].user, 2);
    EXPECT_EQ(answered.sends[0].message.seq, 1u);
    EXPECT_EQ(answered.sends[0].message.line, 7u);
    EXPECT_EQ(answered.sends[0].message.attempt, 3);
    // Number 2 was not given yet, and numbering starts at 1, so neither request finds a message.
    EXPECT_TRUE(sequencerAnswers(state, 2, 2, 1, inputFor(3, 0)).sends.empty());
    EXPECT_TRUE(sequencerAnswers(state, 2, 0, 1, inputFor(3, 0)).sends.empty());
}

}  // namespace
}  // namespace qvaro
