// Replies under losses. A reply is sent only when its user has displayed what it
// answers, so nobody can know it is coming: recovery must reach a user that lost
// the copy a reply waits for, and a reply that is never sent is named as such and
// left out of what the run counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "cli/summary_print.h"
#include "console/colour_guard.h"
#include "core/record/diagram_svg.h"
#include "core/record/summary.h"
#include "core/record/verdict.h"
#include "core/scenario/scenario_file.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

struct Told {
    RunRecord record;
    Verdict verdict;
};

Told tellText(const std::string& text, std::uint64_t seed, bool recover, double loss = 0,
              int users = 3) {
    auto parsed = parseScenario(text, users);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    if (!std::holds_alternative<Scenario>(parsed)) return {};
    const Scenario& scenario = std::get<Scenario>(parsed);
    StoryPlan plan;
    plan.seed = seed;
    plan.users = users;
    plan.copies = scenario.copies;
    plan.loss = loss;
    plan.recover = recover;
    Told told;
    told.record.info.users = users;
    told.record.info.recover = recover;
    for (const MessagesQueue& m : scenario.messages) {
        told.record.info.messages.push_back({m.incomingMessage.messageType,
                                             m.incomingMessage.message, m.waitDuration, m.sender,
                                             m.replyTo});
    }
    told.record.events = computeStory(scenario.messages, plan);
    told.verdict = judgeRun(told.record);
    return told;
}

std::int64_t lastDisplayInstant(const RunRecord& record) {
    std::int64_t last = -1;
    for (const RunEvent& e : record.events) {
        if (isDisplayEvent(e.kind)) last = std::max(last, e.instant);
    }
    return last;
}

// Lost copies that a reply waits for: the first copy to the replying user, and
// the last plain message's copy to the user who starts a chain of replies.
TEST(RepliesUnderLoss, RecoveryReachesAUserThatCannotKnowWhatItMisses) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"the first copy to the replying user", "0 text A @x,0,0\nre 1 0 u1 text B @0,0,0\n"},
        {"the last copy before a chain of replies",
         "0 text A @0,0,0\n1 image Q @0,x,0\nre 2 1 u2 text R1\nre 3 0 u3 video R2\n"
         "re 4 2 u1 text R3\n"},
        {"every copy of the trigger", "0 text A @x,x,x\nre 1 0 u2 text B\nre 2 0 u3 text C\n"},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t seed : {1u, 2u, 7u, 42u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const Told told = tellText(c.text, seed, true);
            EXPECT_TRUE(told.verdict.progress.complete) << progressSentence(told.verdict);
            EXPECT_EQ(told.verdict.progress.messages, told.record.info.messages.size());
            EXPECT_TRUE(told.verdict.progress.notSent.empty());
            EXPECT_EQ(notSentSentence(told.verdict), "");
            // The run ends with the last display: the sequencer's later repeats
            // are neither told nor recorded.
            ASSERT_FALSE(told.record.events.empty());
            EXPECT_TRUE(isDisplayEvent(told.record.events.back().kind));
            EXPECT_EQ(told.record.events.back().instant, lastDisplayInstant(told.record));
        }
    }
}

TEST(RepliesUnderLoss, TheSequencerRepeatsItsLastNumberAfterEachQuietSpell) {
    // User 1 lost A and its reply waits: after 14 s without a number the
    // sequencer tells every user that 1 is its last, and again 14 s later.
    const Told told = tellText("0 text A @x,0,0\nre 1 0 u1 text B @0,0,0\n", 1, true);
    std::vector<std::int64_t> told1;
    for (const RunEvent& e : told.record.events) {
        if (e.kind == EventKind::LastSeqSent && e.user == 1 && e.seq == 1)
            told1.push_back(e.instant);
    }
    ASSERT_GE(told1.size(), 2u);
    EXPECT_EQ(told1[0], 14 * NanosPerSecond);
    EXPECT_EQ(told1[1], 28 * NanosPerSecond);
    EXPECT_TRUE(told.verdict.progress.complete);
}

TEST(RepliesUnderLoss, WithoutRecoveryAReplyNeverSentIsNamedAndNotCounted) {
    const ColourGuard colour(false);
    const Told told = tellText("0 text A @x,0,0\nre 1 0 u1 text B @0,0,0\n", 1, false);
    std::vector<RunEvent> notSent, stuck;
    for (const RunEvent& e : told.record.events) {
        if (e.kind == EventKind::NotSent) notSent.push_back(e);
        if (e.kind == EventKind::Stuck) stuck.push_back(e);
    }
    ASSERT_EQ(notSent.size(), 1u);
    EXPECT_EQ(notSent[0].task, userTask(1));
    EXPECT_EQ(notSent[0].line, 2u);
    EXPECT_EQ(notSent[0].seq, 1u);
    EXPECT_EQ(notSent[0].text, "NOT SENT, never displayed message 1, Type text, B");
    // Users 2 and 3 displayed everything that was sent: they wait for nothing.
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_EQ(stuck[0].task, userTask(1));

    EXPECT_EQ(told.verdict.progress.messages, 1u);
    EXPECT_EQ(progressSentence(told.verdict),
              "Progress stopped: User 1 after 0 of 1 message, waiting for more (it cannot know "
              "message 1 was sent).");
    EXPECT_EQ(notSentSentence(told.verdict),
              "Not sent: reply No. 2 (User 1 never displayed message 1).");
    const std::string summary = renderSummary(told.record, 0);
    EXPECT_NE(summary.find("Run: 1 message in"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Not sent: reply No. 2 (User 1 never displayed message 1)."),
              std::string::npos)
        << summary;
    const std::string svg = renderDiagramSvg(told.record);
    EXPECT_NE(svg.find(">No. 2 was not sent (User 1 never displayed message 1).</text>"),
              std::string::npos);
}

TEST(RepliesUnderLoss, AReplyToAReplyNeverSentSaysSo) {
    const Told told = tellText("0 text A @0,x,0\nre 1 0 u2 text B\nre 2 0 u3 text C\n", 3, false);
    ASSERT_EQ(told.verdict.progress.notSent.size(), 2u);
    EXPECT_EQ(told.verdict.progress.messages, 1u);
    EXPECT_EQ(notSentSentence(told.verdict),
              "Not sent: reply No. 2 (User 2 never displayed message 1); reply No. 3 (it answers "
              "a message never sent).");
    // Users 1 and 3 displayed A, all there was to display.
    ASSERT_EQ(told.verdict.progress.stopped.size(), 1u);
    EXPECT_EQ(told.verdict.progress.stopped[0].user, 2);
}

// Drawn scenarios with users who send and reply, under heavy loss with
// recovery: every message that is sent reaches every user exactly once, so
// every reply is sent and the run is complete.
TEST(RepliesUnderLoss, WithRecoveryEveryDrawnScenarioWithRepliesCompletes) {
    std::mt19937 draw(20261215);
    const char* const types[] = {"text", "image", "video"};
    for (int k = 0; k < 40; ++k) {
        const int users = 1 + static_cast<int>(draw() % 5);
        const int count = 1 + static_cast<int>(draw() % 8);
        std::string text;
        for (int line = 1; line <= count; ++line) {
            const int sender = static_cast<int>(draw() % static_cast<unsigned>(users + 1));
            const std::string who = sender == 0 ? "" : "u" + std::to_string(sender) + " ";
            const std::string type = types[draw() % 3];
            if (line > 1 && sender != 0 && draw() % 2 == 0) {
                text += "re " + std::to_string(1 + draw() % static_cast<unsigned>(line - 1)) + " " +
                        std::to_string(draw() % 3) + " " + who + type + " R" +
                        std::to_string(line) + "\n";
            } else {
                text += std::to_string(line == 1 ? 0 : draw() % 4) + " " + who + type + " M" +
                        std::to_string(line) + "\n";
            }
        }
        SCOPED_TRACE(text);
        const Told told = tellText(text, draw(), true, 0.4, users);
        EXPECT_TRUE(told.verdict.progress.complete) << progressSentence(told.verdict);
        EXPECT_TRUE(told.verdict.agreement.held);
        EXPECT_TRUE(told.verdict.progress.notSent.empty());
        std::vector<std::multiset<std::uint64_t>> shown(static_cast<std::size_t>(users));
        for (const RunEvent& e : told.record.events) {
            if (isDisplayEvent(e.kind))
                shown[static_cast<std::size_t>(userOfTask(e.task) - 1)].insert(e.line);
        }
        for (const auto& lines : shown) {
            EXPECT_EQ(lines.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(std::set<std::uint64_t>(lines.begin(), lines.end()).size(), lines.size());
        }
    }
}

// Found by the story's fuzz target: with recovery, the sequencer's quiet spells
// can be all that is queued while a message is still to be sent much later.
TEST(RepliesUnderLoss, AQuietSpellNeverEndsARunWithMessagesStillToSend) {
    // Everything A is displayed by 5 s, the quiet spell ends at 14 s, Q goes at 21 s.
    const Told told = tellText("0 text A @0,0,0\n21 text Q\n1 u2 text R\n", 1, true);
    EXPECT_TRUE(told.verdict.progress.complete) << progressSentence(told.verdict);
    EXPECT_TRUE(told.verdict.progress.notSent.empty()) << notSentSentence(told.verdict);
}

}  // namespace
}  // namespace qvaro
