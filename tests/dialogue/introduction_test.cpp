/*
 * Checks the fixed introduction by size and layout, the introduction of a run with options by the
 * phrases it must and must not hold, and the promised random delay against what copyFate really
 * draws.
 */
#include "dialogue/introduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/story/network.h"
#include "simulation/link.h"

namespace qvaro {
namespace {

TEST(Introduction, NineLinesOf705Bytes) {
    // The count includes the blank before a line feed that is checked below, so trimming line ends
    // fails twice.
    EXPECT_EQ(IntroductionText.size(), 705u);
    EXPECT_EQ(std::count(IntroductionText.begin(), IntroductionText.end(), '\n'), 8);
    EXPECT_NE(IntroductionText.find("choose from. \nEach"), std::string_view::npos);
    EXPECT_NE(IntroductionText.back(), '\n');
}

// Matches a piece of the text anywhere, so wording around the checked phrases may change freely.
bool says(const std::string& text, std::string_view what) {
    return text.find(what) != std::string::npos;
}

TEST(Introduction, ARunWithOptionsSaysWhatItWillDo) {
    IntroductionSettings typed;
    typed.users = 5;
    const std::string sequencer = runIntroduction(typed);
    EXPECT_TRUE(says(sequencer, "This run has 5 users and order sequencer: a sequencer numbers"));
    EXPECT_TRUE(says(sequencer, "Please enter the messages"));
    EXPECT_TRUE(says(sequencer, "sent to the sequencer."));
    EXPECT_TRUE(says(sequencer, "0 to 4 whole seconds"));
    // The fixed introduction speaks of a range of 0-5, which must not slip in here.
    EXPECT_FALSE(says(sequencer, "0-5"));
    EXPECT_NE(sequencer.back(), '\n');

    IntroductionSettings read;
    read.scenarioRead = true;
    // One user takes the singular.
    read.users = 1;
    read.order = "causal";
    read.sequencer = false;
    const std::string causal = runIntroduction(read);
    EXPECT_TRUE(says(causal, "This run has 1 user and order causal:"));
    EXPECT_TRUE(says(causal, "come from the scenario file"));
    EXPECT_FALSE(says(causal, "Please enter"));
    // Without a sequencer nothing goes through one.
    EXPECT_FALSE(says(causal, "sent to sequencer"));
    EXPECT_FALSE(says(causal, "the sequencer"));

    // The user count is left at its default, which the expected sentence shows to be 3.
    IntroductionSettings compare;
    compare.compared = {"none", "fifo", "causal"};
    EXPECT_TRUE(says(runIntroduction(compare),
                     "This run has 3 users and compares the orders none, fifo and causal on the "
                     "same network."));
}

// What the introduction promises of the random part of a copy's delay: whole
// seconds from 0 to 4, every one of them drawn.
TEST(Introduction, TheRandomPartOfACopysDelayIsZeroToFourWholeSeconds) {
    StoryPlan plan;
    std::set<std::int64_t> seen;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        plan.seed = seed;
        for (std::uint64_t line = 1; line <= 3; ++line) {
            for (int user = 1; user <= 3; ++user) {
                MulticastMessage copy{line, "w", "image"};
                copy.line = line;
                const std::int64_t random =
                    copyFate(plan, copy, user, 0).arrives - fixedDelay("image");
                // The division below drops a remainder, so 2.5 s would be recorded as 2 without
                // this check.
                ASSERT_EQ(random % NanosPerSecond, 0);
                seen.insert(random / NanosPerSecond);
            }
        }
    }
    // Equal sets mean that no other value occurred and that none of the five is missing among the
    // 1800 copies.
    EXPECT_EQ(seen, (std::set<std::int64_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace qvaro
