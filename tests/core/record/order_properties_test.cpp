// What each order keeps besides agreement: sender order and causal order, as the
// verdicts judge them from a record. Checked on designed stories and, over drawn
// scenarios, against a plain reading of the record that shares nothing with the
// protocols or with the verdict's own bookkeeping.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/record/verdict.h"
#include "core/scenario/scenario_file.h"
#include "core/story/comparison_runs.h"

namespace qvaro {
namespace {

std::vector<ComparedRun> compared(const std::string& text, std::uint64_t seed, int users = 3) {
    auto parsed = parseScenario(text, users);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    if (!std::holds_alternative<Scenario>(parsed)) return {};
    const Scenario& scenario = std::get<Scenario>(parsed);
    RunInfo info;
    info.users = users;
    for (const MessagesQueue& m : scenario.messages) {
        info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                 m.waitDuration, m.sender, m.replyTo});
    }
    return compareOrders(
        scenario.messages,
        ComparePlan{seed, users, scenario.copies, {AllOrders.begin(), AllOrders.end()}}, info);
}

// A user's image overtaken by its own text on the uplink: the sequencer numbers
// the text first, so the sequencer and the agreement break User 1's order while
// fifo and causal keep it.
TEST(OrderProperties, AnOvertakenUplinkBreaksSenderOrderUnderTheSequencer) {
    for (const ComparedRun& run : compared("0 u1+0 image I @0,0,0\n0.5 u1+0 text T @0,0,0\n", 1)) {
        SCOPED_TRACE(run.order);
        const Verdict verdict = judgeRun(run.record);
        const bool keepsIt = run.order == "fifo" || run.order == "causal";
        EXPECT_EQ(verdict.senderOrder.held, keepsIt);
        EXPECT_EQ(verdict.causalOrder.held, keepsIt);
        if (run.order == "sequencer") {
            // The text (line 2) is Seq 1 and the image (line 1) Seq 2: displayed
            // in that order, and named by their lines.
            EXPECT_EQ(senderOrderSentence(verdict),
                      "Sender order broken: at 2.5 s User 1 displayed message 2 before message "
                      "1, which its sender had sent first.");
        }
        if (run.order == "none") {
            EXPECT_EQ(senderOrderSentence(verdict),
                      "Sender order broken: at 1.5 s User 2 displayed message 2 before message "
                      "1, which its sender had sent first.");
        }
    }
}

// The group chat under causal order: the users disagree, yet every user keeps
// each sender's order and shows the answer after its question.
TEST(OrderProperties, CausalOrderKeepsSenderAndCausalOrderButNotAgreement) {
    const std::string chat =
        "users 3\n0 u1+0 text Lunch? @0,2,1\n0.5 u3+3 image Photo @0,0,0\n"
        "re 1 1 u2+0 text Yes! @3,0,0\n4.5 text Welcome @1,0,3\n";
    for (const ComparedRun& run : compared(chat, 3)) {
        if (run.order != "causal") continue;
        const Verdict verdict = judgeRun(run.record);
        EXPECT_FALSE(verdict.agreement.held);
        EXPECT_TRUE(verdict.senderOrder.held);
        EXPECT_TRUE(verdict.causalOrder.held);
        EXPECT_EQ(causalOrderSentence(verdict),
                  "Causal order held: no user displayed a message before one it depends on.");
    }
}

// A plain reading of the record: every display that breaks each property, by
// its place in the record.
struct Breaks {
    std::vector<std::size_t> sender;
    std::vector<std::size_t> causal;
};

Breaks breaksIn(const RunRecord& record) {
    const auto& events = record.events;
    const auto& rows = record.info.messages;
    const auto sendOf = [&](std::uint64_t line) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].line == line && events[i].kind != EventKind::NotSent) return i;
        return events.size();
    };
    const auto shownBy = [&](int user, std::uint64_t line, std::size_t before) {
        for (std::size_t i = 0; i < before; ++i)
            if (isDisplayEvent(events[i].kind) && userOfTask(events[i].task) == user &&
                events[i].line == line)
                return true;
        return false;
    };
    // What `line` depends on directly: what its sender displayed or sent first,
    // and what it answers.
    const auto dependsOn = [&](std::uint64_t line, bool sendsOnly) {
        std::set<std::uint64_t> deps;
        const int sender = rows[line - 1].sender;
        const std::size_t sent = sendOf(line);
        for (std::uint64_t other = 1; other <= rows.size(); ++other) {
            if (other == line) continue;
            const std::size_t otherSent = sendOf(other);
            if (rows[other - 1].sender == sender && otherSent < sent) deps.insert(other);
            if (!sendsOnly && sender != 0 && shownBy(sender, other, sent)) deps.insert(other);
        }
        if (!sendsOnly && rows[line - 1].replyTo != 0) deps.insert(rows[line - 1].replyTo);
        return deps;
    };
    Breaks breaks;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& e = events[i];
        if (!isDisplayEvent(e.kind) || e.line == 0) continue;
        const int user = userOfTask(e.task);
        for (const bool sendsOnly : {true, false}) {
            for (const std::uint64_t dep : dependsOn(e.line, sendsOnly)) {
                if (shownBy(user, dep, i)) continue;
                (sendsOnly ? breaks.sender : breaks.causal).push_back(i);
                break;
            }
        }
    }
    return breaks;
}

std::string drawnScenario(std::mt19937& draw, int users) {
    const char* const types[] = {"text", "image", "video"};
    const int count = 2 + static_cast<int>(draw() % 7);
    std::string text;
    for (int line = 1; line <= count; ++line) {
        const int sender = static_cast<int>(draw() % static_cast<unsigned>(users + 1));
        const std::string who = sender == 0 ? "" : "u" + std::to_string(sender) + " ";
        const std::string type = types[draw() % 3];
        if (line > 1 && sender != 0 && draw() % 3 == 0) {
            text += "re " + std::to_string(1 + draw() % static_cast<unsigned>(line - 1)) + " " +
                    std::to_string(draw() % 3) + " " + who + type + " R\n";
        } else {
            text += std::to_string(line == 1 ? 0 : draw() % 3) + " " + who + type + " M\n";
        }
    }
    return text;
}

TEST(OrderProperties, OverDrawnScenariosTheVerdictsFindTheEarliestBreak) {
    std::mt19937 draw(26);
    int senderBreaks = 0, causalBreaks = 0;
    for (int k = 0; k < 60; ++k) {
        const int users = 1 + static_cast<int>(draw() % 4);
        const std::string text = drawnScenario(draw, users);
        for (const ComparedRun& run : compared(text, draw() % 1000, users)) {
            SCOPED_TRACE(text + run.order);
            const Verdict verdict = judgeRun(run.record);
            const Breaks breaks = breaksIn(run.record);
            // Each verdict names the earliest breaking display, or none.
            for (const auto& [kept, found] : {std::pair{verdict.senderOrder, breaks.sender},
                                              std::pair{verdict.causalOrder, breaks.causal}}) {
                EXPECT_EQ(kept.held, found.empty());
                if (found.empty()) continue;
                const RunEvent& first = run.record.events[found.front()];
                EXPECT_EQ(kept.user, userOfTask(first.task));
                EXPECT_EQ(kept.instant, first.instant);
            }
            senderBreaks += verdict.senderOrder.held ? 0 : 1;
            causalBreaks += verdict.causalOrder.held ? 0 : 1;
            // What each order promises.
            if (run.order == "fifo") {
                EXPECT_TRUE(verdict.senderOrder.held);
            }
            if (run.order == "causal") {
                EXPECT_TRUE(verdict.senderOrder.held);
                EXPECT_TRUE(verdict.causalOrder.held);
            }
        }
    }
    // The draws do break both properties somewhere, so the checks above bite.
    EXPECT_GT(senderBreaks, 0);
    EXPECT_GT(causalBreaks, 0);
}

}  // namespace
}  // namespace qvaro
