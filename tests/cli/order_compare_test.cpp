// The comparison of orders for the question-and-answer example: the table's
// exact bytes, centred for an 80-column console.

#include "cli/order_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "cli/scenario_file.h"

namespace qvaro {
namespace {

// Each row's agreement can be read off the order of display: under none, Users 1 and 2 show 1 2
// but User 3 shows 2 1, so it is broken, while under causal everyone shows 1 2 and it is held.
TEST(OrderCompare, TheExampleTableWordForWord) {
    std::ifstream file(std::string(QVARO_SOURCE_DIR) + "/examples/question-answer.txt");
    std::stringstream text;
    text << file.rdbuf();
    // Three users is the limit given to the parser here. The null means that nobody collects the
    // file's setup lines.
    auto parsed = parseScenario(text.str(), 3, nullptr);
    ASSERT_TRUE(std::holds_alternative<Scenario>(parsed));
    const Scenario& scenario = std::get<Scenario>(parsed);
    RunInfo info;
    info.users = 3;
    for (const MessagesQueue& m : scenario.messages)
        info.messages.push_back(
            {m.incomingMessage.messageType, m.incomingMessage.message, m.waitDuration});
    // The copies are those the scenario fixes, and AllOrders gives the table its five rows.
    const ComparePlan plan{7, 3, scenario.copies, {AllOrders.begin(), AllOrders.end()}};
    // The 80 is the console's width. The widest line has 74 characters, so (80 - 74) / 2 gives the
    // three spaces in front of every line that is not empty.
    EXPECT_EQ(comparisonText(compareOrders(scenario.messages, plan, info), 80),
              "   Order      Agreement  Progress  Copies  Control   Mean   Worst\n"
              "   none       broken     complete       5        0  1.5 s   5.0 s\n"
              "   fifo       broken     complete       5        0  1.5 s   5.0 s\n"
              "   causal     held       complete       5        0  1.8 s   5.0 s\n"
              "   sequencer  held       complete       7        0  2.3 s   5.0 s\n"
              "   agreed     held       complete       5       10  9.2 s  11.0 s\n"
              "\n"
              "   Copies and Control: messages sent over the network. Mean and Worst: from a\n"
              "   message's sending to its display, over every display.\n"
              "\n"
              "   Order of display (messages by their line in the scenario):\n"
              "   none       Users 1 and 2: 1 2; User 3: 2 1\n"
              "   fifo       Users 1 and 2: 1 2; User 3: 2 1\n"
              "   causal     Users 1, 2 and 3: 1 2\n"
              "   sequencer  Users 1, 2 and 3: 1 2\n"
              "   agreed     Users 1, 2 and 3: 1 2\n");
}

}  // namespace
}  // namespace qvaro
