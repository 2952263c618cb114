// The comparison of orders for the question-and-answer example: the table's
// exact bytes, centred for an 80-column console.

#include "cli/comparison_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "core/record/verdict.h"
#include "core/scenario/scenario_file.h"
#include "simulation/clock.h"

namespace qvaro {
namespace {

// A shipped example with three users under every order, as --compare computes it.
std::vector<ComparedRun> comparedExample(const std::string& name, std::uint64_t seed) {
    std::ifstream file(std::string(QVARO_SOURCE_DIR) + "/examples/" + name);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = parseScenario(text.str(), 3, nullptr);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << name;
    if (!std::holds_alternative<Scenario>(parsed)) return {};
    const Scenario& scenario = std::get<Scenario>(parsed);
    RunInfo info;
    info.users = 3;
    for (const MessagesQueue& m : scenario.messages) {
        info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                 m.waitDuration, m.sender, m.replyTo});
    }
    const ComparePlan plan{seed, 3, scenario.copies, {AllOrders.begin(), AllOrders.end()}};
    return compareOrders(scenario.messages, plan, info);
}

TEST(OrderCompare, TheExampleTableWordForWord) {
    EXPECT_EQ(comparisonText(comparedExample("question-answer.txt", 7), 80),
              "  Order      Agree   Progress  Sender  Causal  Copies  Control   Mean   Worst\n"
              "  none       broken  complete  held    broken       5        0  1.5 s   5.0 s\n"
              "  fifo       broken  complete  held    broken       5        0  1.5 s   5.0 s\n"
              "  causal     held    complete  held    held         5        0  1.8 s   5.0 s\n"
              "  sequencer  held    complete  held    held         7        0  2.3 s   5.0 s\n"
              "  agreed     held    complete  held    held         5       10  9.2 s  11.0 s\n"
              "\n"
              "  Agree: every user displayed one common order. Sender: each sender's\n"
              "  messages in the order sent. Causal: no message before one it depends on\n"
              "  (what it answers, what its sender had displayed or sent). Copies and\n"
              "  Control: messages sent over the network. Mean and Worst: from a message's\n"
              "  sending to its display.\n"
              "\n"
              "  Order of display (messages by their line in the scenario):\n"
              "  none       Users 1 and 2: 1 2; User 3: 2 1\n"
              "  fifo       Users 1 and 2: 1 2; User 3: 2 1\n"
              "  causal     Users 1, 2 and 3: 1 2\n"
              "  sequencer  Users 1, 2 and 3: 1 2\n"
              "  agreed     Users 1, 2 and 3: 1 2\n");
}

// The shipped group chat tells the story its comment tells: User 2 answers only
// once it has displayed the question, under every order; the sequencer orders by
// arrival, Lunch?, Welcome, Yes!, Photo; causal order keeps the answer after its
// question but breaks agreement; agreement holds under the sequencer and agreed.
TEST(OrderCompare, TheGroupChatTellsWhatItsCommentSays) {
    const std::vector<ComparedRun> runs = comparedExample("group-chat.txt", 3);
    ASSERT_EQ(runs.size(), AllOrders.size());
    for (const ComparedRun& run : runs) {
        SCOPED_TRACE(run.order);
        const RunRecord& record = run.record;
        // User 2 sends Yes! (line 3) only after displaying Lunch? (line 1).
        std::int64_t shown = -1, sent = -1;
        for (const RunEvent& e : record.events) {
            if (e.task == userTask(2) && e.line == 1 && isDisplayEvent(e.kind) && shown < 0)
                shown = e.instant;
            if (e.task == userTask(2) && e.line == 3 && sent < 0) sent = e.instant;
        }
        ASSERT_GE(shown, 0);
        EXPECT_EQ(sent, shown + NanosPerSecond);

        const Verdict verdict = judgeRun(record);
        EXPECT_TRUE(verdict.progress.complete);
        const bool oneOrder = run.order == "sequencer" || run.order == "agreed";
        EXPECT_EQ(verdict.agreement.held, oneOrder);
        const auto displayed = displayedByUser(record);
        if (run.order == "sequencer") {
            // By number: Lunch? 1, Welcome 2, Yes! 3, Photo 4.
            EXPECT_EQ(sequenceNumbers(record), (std::vector<std::uint64_t>{0, 1, 4, 3, 2}));
        }
        if (run.order == "causal") {
            for (const auto& lines : displayed) {
                const auto at = [&lines](std::uint64_t line) {
                    return std::find(lines.begin(), lines.end(), line) - lines.begin();
                };
                EXPECT_LT(at(1), at(3)) << "the answer after its question";
            }
        }
    }
}

}  // namespace
}  // namespace qvaro
