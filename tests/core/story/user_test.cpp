// A user's part as plain functions: what it does with one copy, without a task,
// a channel or a board.

#include "core/story/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

// Checks how a user displays messages in number order although copies may arrive out of order. An
// early copy waits in a buffer kept ascending, and the copy that fills the gap releases it. The
// first test covers the sorting alone; the second passes two copies through one UserState, so its
// later call depends on what the earlier one left there.
TEST(HoldBack, TheBufferStaysInAscendingOrder) {
    std::vector<MulticastMessage> buffer{{9, "", ""}, {3, "", ""}, {7, "", ""}, {4, "", ""}};
    sortBufferMessages(buffer);
    std::vector<std::uint64_t> seqs;
    for (const auto& m : buffer) seqs.push_back(m.seq);
    EXPECT_EQ(seqs, (std::vector<std::uint64_t>{3, 4, 7, 9}));
}

std::vector<std::string> texts(const Effects& effects) {
    std::vector<std::string> out;
    for (const BoardLine& line : effects.lines) out.push_back(line.text);
    return out;
}

TEST(UserReceives, HoldsAnEarlyCopyBackAndDisplaysItOnceTheGapIsFilled) {
    UserState state;
    const UserInput input{2, "at 1 s", 1, false};
    MulticastMessage second{2, "b", "video"};
    second.line = 5;
    const Effects held = userReceives(state, second, input);
    EXPECT_EQ(held.displayed, 0);
    EXPECT_EQ(texts(held),
              (std::vector<std::string>{
                  "RECEIVED MESSAGE AND ADDED TO BUFFER, at 1 s, Seq 2, Type video, b"}));
    ASSERT_EQ(held.lines.size(), 1u);
    EXPECT_EQ(held.lines[0].section, senderSection(2));
    EXPECT_EQ(held.lines[0].event.seq, 2u);
    EXPECT_EQ(held.lines[0].event.line, 5u);
    // Number 1 is still missing, so nothing counts as displayed yet.
    EXPECT_EQ(state.localSeq, 0u);

    const Effects shown = userReceives(state, MulticastMessage{1, "a", "image"}, input);
    // Copy 1 is displayed at once and copy 2 follows from the buffer, which takes localSeq from 0
    // to 2.
    EXPECT_EQ(shown.displayed, 2);
    EXPECT_EQ(texts(shown), (std::vector<std::string>{
                                "RECEIVED MESSAGE AND DISPLAY, at 1 s, Seq 1, Type image, a",
                                "DISPLAY FROM BUFFER, at 1 s, Seq 2, Type video, b"}));
    EXPECT_EQ(state.localSeq, 2u);
    EXPECT_TRUE(state.buffer.empty());
    EXPECT_TRUE(shown.sends.empty());
}

}  // namespace
}  // namespace qvaro
