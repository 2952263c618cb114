/*
 * Checks the text that a run's summary is rendered to, and the rounding of the seconds shown in
 * it. The summary tests build a record with holdBackRecord, in some cases edit its events by hand,
 * and compare renderSummary's output whole or by fragments. They make a ColourGuard before
 * rendering, because the expected bytes depend on whether colour is on.
 */
#include "record/summary.h"

#include <gtest/gtest.h>

#include "console/colour_guard.h"
#include "record_fixture.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

// User 1 takes 1, 2, 3, 4 in order; User 2 takes 2, 4, 1, 3 and holds 2 and 4 for two seconds each.
RunRecord scriptedRun() {
    // User 2's messages 2 and 4 wait together, hence its largest buffer of 2. Message 1 then
    // releases 2, and 3 releases 4. User 1 has no gaps, so its row shows no waiting.
    RunRecord record = holdBackRecord({{1, 2, 3, 4}, {2, 4, 1, 3}});
    record.info.speed = 2;
    return record;
}

TEST(Summary, ExactBytesWithColourOff) {
    const ColourGuard colour(false);
    EXPECT_EQ(renderSummary(scriptedRun(), 100),
              "       INFO  User    Received  Held back  Longest wait  Largest buffer\n"
              "             User 1         4          0         0.0 s               0\n"
              "             User 2         4          2         2.0 s               2\n"
              "       INFO  Run: 4 messages in 7.2 s, seed 42, speed 2.\n"
              "       SUCCESS  Same order everywhere: all 2 users displayed numbers 1 to 4 in the "
              "same order.\n");
}

TEST(Summary, ExactBytesWithColourOn) {
    const ColourGuard colour(true);
    // The badge's six characters, with six spaces before and one after, keep the text in the same
    // column as without colour. The indent is a blank badge of equal width, so the user rows line
    // up under the heading.
    const std::string info = "\x1b[30;46m\x1b[30;46m INFO \x1b[0m\x1b[0m \x1b[96m\x1b[96m";
    const std::string indent = "\x1b[30;46m\x1b[30;46m      \x1b[0m\x1b[0m \x1b[96m\x1b[96m";
    const std::string end = "\x1b[0m\x1b[0m\n";
    EXPECT_EQ(
        renderSummary(scriptedRun(), 100),
        "      " + info + "User    Received  Held back  Longest wait  Largest buffer" + end +
            "      " + indent + "User 1         4          0         0.0 s               0" + end +
            "      " + indent + "User 2         4          2         2.0 s               2" + end +
            "      " + info + "Run: 4 messages in 7.2 s, seed 42, speed 2." + end + "      " +
            "\x1b[30;42m\x1b[30;42m SUCCESS \x1b[0m\x1b[0m \x1b[32m\x1b[32m" +
            "Same order everywhere: all 2 users displayed numbers 1 to 4 in the same order." + end);
}

TEST(Summary, SaysPlainlyWhenTheOrdersDiffer) {
    const ColourGuard colour(false);
    RunRecord record = holdBackRecord({{1, 2, 3}, {1, 2, 3}});
    // User 2 shows 3 before 2: the record of a broken hold-back.
    for (RunEvent& e : record.events) {
        // 5 - seq turns 2 into 3 and 3 into 2. Message 1 is left out because it would become 4,
        // which this run does not have.
        if (e.task == userTask(2) && e.seq != 1) e.seq = 5 - e.seq;
    }
    const std::string summary = renderSummary(record, 60);
    EXPECT_NE(summary.find("  ERROR   NOT the same order: at place 2 User 1 displayed message 2, "
                           "User 2 message 3.\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("SUCCESS"), std::string::npos);

    // A user that displayed fewer numbers (it got stuck) is named too.
    RunRecord shorter = holdBackRecord({{1, 2, 3}, {1, 2, 3}});
    // The last event is User 2's display of 3, so removing it leaves two displays against User 1's
    // three.
    shorter.events.pop_back();
    EXPECT_NE(renderSummary(shorter, 60)
                  .find("NOT the same numbers: User 1 displayed 3 messages, "
                        "User 2 displayed 2."),
              std::string::npos);
}

TEST(Summary, LossColumnsOnlyWhenTheRunHadLosses) {
    const ColourGuard colour(false);
    RunRecord record = holdBackRecord({{1, 2}});
    EXPECT_EQ(renderSummary(record, 80).find("Lost"), std::string::npos);
    // The copies keep the last event's task, so they count for User 1, the only user. The request
    // is inserted twice so that its 2 differs from the 1 in the columns beside it.
    RunEvent lost = record.events.back();
    lost.kind = EventKind::CopyLost;
    RunEvent asked = lost;
    asked.kind = EventKind::ResendRequested;
    RunEvent duplicate = lost;
    duplicate.kind = EventKind::DuplicateIgnored;
    record.events.insert(record.events.end(), {lost, asked, asked, duplicate});
    const std::string summary = renderSummary(record, 80);
    EXPECT_NE(summary.find("Largest buffer  Lost  Requests  Duplicates\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("0     1         2           1\n"), std::string::npos) << summary;
}

TEST(Summary, TenthsOfSecondsRoundHalfAwayFromZero) {
    // The pair 49'999'999 and 50'000'000 lies on either side of half a tenth. The INT64 limits
    // catch arithmetic that overflows, such as adding the half before dividing or negating
    // INT64_MIN.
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

}  // namespace
}  // namespace qvaro
