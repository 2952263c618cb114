#include "core/record/summary.h"
#include "cli/summary_print.h"

#include <gtest/gtest.h>

#include "console/colour_guard.h"
#include "core/record/order_story.h"
#include "record_fixture.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

// User 1 takes 1, 2, 3, 4 in order; User 2 takes 2, 4, 1, 3 and holds 2 and 4 for two seconds each.
RunRecord scriptedRun() {
    RunRecord record = holdBackRecord({{1, 2, 3, 4}, {2, 4, 1, 3}});
    record.info.speed = 2;
    return record;
}

TEST(Summary, ExactBytesWithColourOff) {
    const ColourGuard colour(false);
    EXPECT_EQ(renderSummary(scriptedRun(), 100),
              "     INFO  User    Received  Held back  Longest held back  Largest buffer\n"
              "           User 1         4          0              0.0 s               0\n"
              "           User 2         4          2              2.0 s               2\n"
              "     INFO  Run: 4 messages in 7.2 s, order sequencer, seed 42, speed 2.\n"
              "     SUCCESS  Agreement held: all 2 users displayed the 4 messages in the same "
              "order.\n"
              "     SUCCESS  Progress complete: every user displayed all 4 messages.\n"
              "     SUCCESS  Sender order held: every user displayed each sender's messages in "
              "the order sent.\n"
              "     SUCCESS  Causal order held: no user displayed a message before one it "
              "depends on.\n");
}

TEST(Summary, ExactBytesWithColourOn) {
    const ColourGuard colour(true);
    const std::string info = "\x1b[30;46m\x1b[30;46m INFO \x1b[0m\x1b[0m \x1b[96m\x1b[96m";
    const std::string indent = "\x1b[30;46m\x1b[30;46m      \x1b[0m\x1b[0m \x1b[96m\x1b[96m";
    const std::string end = "\x1b[0m\x1b[0m\n";
    const std::string success = "\x1b[30;42m\x1b[30;42m SUCCESS \x1b[0m\x1b[0m \x1b[32m\x1b[32m";
    EXPECT_EQ(
        renderSummary(scriptedRun(), 100),
        "    " + info + "User    Received  Held back  Longest held back  Largest buffer" + end +
            "    " + indent + "User 1         4          0              0.0 s               0" +
            end + "    " + indent +
            "User 2         4          2              2.0 s               2" + end + "    " + info +
            "Run: 4 messages in 7.2 s, order sequencer, seed 42, speed 2." + end + "    " +
            success + "Agreement held: all 2 users displayed the 4 messages in the same order." +
            end + "    " + success + "Progress complete: every user displayed all 4 messages." +
            end + "    " + success +
            "Sender order held: every user displayed each sender's messages in the order sent." +
            end + "    " + success +
            "Causal order held: no user displayed a message before one it depends on." + end);
}

TEST(Summary, SaysPlainlyWhatHeldAndWhatFailed) {
    const ColourGuard colour(false);
    RunRecord record = holdBackRecord({{1, 2, 3}, {1, 2, 3}});
    // User 2 shows 3 before 2: the record of a broken hold-back, yet complete.
    for (RunEvent& e : record.events) {
        if (e.task == userTask(2) && e.seq != 1) e.seq = 5 - e.seq;
    }
    const std::string summary = renderSummary(record, 60);
    EXPECT_NE(summary.find("  ERROR   Agreement broken: at place 2 User 1 displayed message 2, "
                           "User 2 message 3.\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(" SUCCESS  Progress complete: every user displayed all 3 messages.\n"),
              std::string::npos)
        << summary;

    // A user that displayed fewer messages (it got stuck) stops progress, not agreement.
    RunRecord shorter = holdBackRecord({{1, 2, 3}, {1, 2, 3}});
    shorter.events.pop_back();
    const std::string stuck = renderSummary(shorter, 60);
    EXPECT_NE(stuck.find(" SUCCESS  Agreement held: what each user displayed is the start of one "
                         "common order.\n"),
              std::string::npos)
        << stuck;
    EXPECT_NE(stuck.find("  ERROR   Progress stopped: User 2 after 2 of 3 messages, waiting for "
                         "more (it cannot know message 3 was sent).\n"),
              std::string::npos)
        << stuck;
}

// User 2 holds copy 3 back from 2.2 s after the last send and never gets copy 2; the
// run ends with User 1's last display at 3.1 s: 0.9 s held, and still held.
TEST(Summary, ACopyStillHeldAtTheEndCountsToTheEndOfTheRun) {
    const ColourGuard colour(false);
    const RunRecord record = holdBackRecord({{1, 2, 3}, {1, 3}});
    const std::vector<UserTally> tallies = tallyUsers(record);
    ASSERT_EQ(tallies.size(), 2u);
    EXPECT_EQ(tallies[1].longestHeldBack, 900'000'000);
    EXPECT_TRUE(tallies[1].stillHeld);
    EXPECT_NE(renderSummary(record, 100).find("User 2         2          1  0.9 s, still held"),
              std::string::npos)
        << renderSummary(record, 100);
    // Displayed at last, the same copy is no longer still held.
    const RunRecord later = holdBackRecord({{1, 2, 3}, {1, 3, 2}});
    EXPECT_EQ(tallyUsers(later)[1].longestHeldBack, 1'000'000'000);
    EXPECT_FALSE(tallyUsers(later)[1].stillHeld);
}

// With recovery a user waits for a gap from the moment it knows of it: a later copy
// held back, or the last number told.
TEST(Summary, WaitsForAGapAreCountedFromTheMomentTheUserKnew) {
    const ColourGuard colour(false);
    RunRecord record = holdBackRecord({{1, 3, 2}, {1, 2}, {1, 2, 3}});
    record.info.recover = true;
    // User 2 learns at 2.5 s after the last send that 3 exists; the run ends at 3.3 s.
    RunEvent told;
    told.task = userTask(2);
    told.kind = EventKind::LastSeqReceived;
    told.user = 2;
    told.seq = 3;
    told.instant = record.events.back().instant - 800'000'000;
    record.events.insert(record.events.end() - 1, told);
    const std::vector<UserTally> tallies = tallyUsers(record);
    ASSERT_EQ(tallies.size(), 3u);
    EXPECT_EQ(tallies[0].longestGapWait, 1'000'000'000);  // 3 held at 2.1 s, 2 shown at 3.1 s
    EXPECT_FALSE(tallies[0].gapStillOpen);
    EXPECT_EQ(tallies[1].longestGapWait, 800'000'000);
    EXPECT_TRUE(tallies[1].gapStillOpen);
    EXPECT_EQ(tallies[1].longestHeldBack, 0);  // it holds nothing back
    EXPECT_EQ(tallies[2].longestGapWait, 0);
    const std::string summary = renderSummary(record, 160);
    EXPECT_NE(summary.find("Longest wait for a gap\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("0.8 s, still waiting\n"), std::string::npos) << summary;
    // Without recovery there is no such column.
    record.info.recover = false;
    record.events.erase(std::find_if(record.events.begin(), record.events.end(), [](const auto& e) {
        return e.kind == EventKind::LastSeqReceived;
    }));
    EXPECT_EQ(renderSummary(record, 160).find("gap"), std::string::npos);
}

TEST(Summary, LossColumnsOnlyWhenTheRunHadLosses) {
    const ColourGuard colour(false);
    RunRecord record = holdBackRecord({{1, 2}});
    EXPECT_EQ(renderSummary(record, 80).find("Lost"), std::string::npos);
    RunEvent lost = record.events.back();
    lost.kind = EventKind::CopyLost;
    RunEvent asked = lost;
    asked.kind = EventKind::ResendRequested;
    RunEvent duplicate = lost;
    duplicate.kind = EventKind::DuplicateIgnored;
    record.events.insert(record.events.end(), {lost, asked, asked, duplicate});
    const std::string summary = renderSummary(record, 80);
    EXPECT_NE(summary.find("Largest buffer  Lost  Requests  Duplicates  Longest wait for a gap\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("0     1         2           1                   0.0 s\n"),
              std::string::npos)
        << summary;
}

TEST(Summary, TenthsOfSecondsRoundHalfAwayFromZero) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.0"},
        {49'999'999, "0.0"},
        {50'000'000, "0.1"},
        {1'250'000'000, "1.3"},
        {-1'250'000'000, "-1.3"},
        {3'600'000'000'000, "3600.0"},
        {INT64_MAX, "9223372036.9"},
        {INT64_MIN, "-9223372036.9"},
    };
    for (const auto& [nanos, text] : cases) EXPECT_EQ(tenthsOfSeconds(nanos), text) << nanos;
}

// Received counts the copies that came over a link: a sender's own message under
// agreement is held back but never received; under the sequencer it comes back.
TEST(Summary, ReceivedCountsOnlyCopiesThatCameOverALink) {
    const std::vector<UserTally> agreed = tallyUsers(test::questionAnswerStory("agreed"));
    ASSERT_EQ(agreed.size(), 3u);
    EXPECT_EQ(agreed[0].received, 1);  // User 1 sent the answer: only the question came
    EXPECT_EQ(agreed[0].heldBack, 2);  // both waited for their final priorities
    EXPECT_EQ(agreed[1].received, 2);
    for (const char* order : {"none", "fifo", "causal"})
        EXPECT_EQ(tallyUsers(test::questionAnswerStory(order))[0].received, 1) << order;

    const std::vector<UserTally> sequencer = tallyUsers(test::groupChatStory());
    for (const UserTally& user : sequencer) EXPECT_EQ(user.received, 4) << user.user;
}

}  // namespace
}  // namespace qvaro
