// The replay page of runs under the orders without a sequencer: their events'
// kinds and their messages' senders and replies reach the page's data, and a
// hostile word stays data whatever the order.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "record/diagram_svg.h"
#include "record/order_story.h"
#include "record/replay_json.h"
#include "record/replay_page.h"

namespace qvaro {
namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

class OrderPage : public testing::TestWithParam<const char*> {};

// Every kind of event has its name in the table the events point into, the last
// kinds included: an event past the table's end would reach the page without one.
TEST_P(OrderPage, DataNamesEveryKindItsEventsUse) {
    const RunRecord record = test::questionAnswerStory(GetParam());
    const std::string json = replayRecordJson(record, layoutDiagram(record));
    const std::size_t kinds = json.find("\"kinds\":[");
    ASSERT_NE(kinds, std::string::npos);
    const std::string table = json.substr(kinds, json.find(']', kinds) - kinds);
    std::string expected = "\"kinds\":[";
    for (int k = 0; k <= static_cast<int>(EventKind::FinalReceived); ++k) {
        expected +=
            std::string(k > 0 ? "," : "") + "\"" + eventKindName(static_cast<EventKind>(k)) + "\"";
    }
    EXPECT_EQ(table, expected);
    for (const RunEvent& event : record.events) {
        EXPECT_LE(static_cast<int>(event.kind), static_cast<int>(EventKind::FinalReceived));
    }
}

// The order, who sent each message and which it answers are in the data; Main's
// plain message carries neither sender nor reply.
TEST_P(OrderPage, DataNamesTheOrderTheSendersAndTheReplies) {
    const RunRecord record = test::questionAnswerStory(GetParam());
    const std::string json = replayRecordJson(record, layoutDiagram(record));
    EXPECT_EQ(json.rfind("{\"order\":\"" + std::string(GetParam()) + "\",\"users\":3,", 0), 0u);
    EXPECT_NE(json.find("{\"type\":\"text\",\"word\":\"Question?\",\"pause\":0}"),
              std::string::npos);
    EXPECT_NE(json.find("{\"type\":\"text\",\"word\":\"Yes\",\"pause\":1000000000,\"sender\":1,"
                        "\"replyTo\":1}"),
              std::string::npos);
}

// The title names the order in force; a word that ends the script or opens a
// tag is still only data.
TEST_P(OrderPage, NamesTheOrderAndKeepsAHostileAnswerAsData) {
    const std::string page =
        renderReplayPage(test::questionAnswerStory(GetParam(), "</script><img src=x onerror=1>"));
    EXPECT_NE(page.find("<title>Q-VARO replay: 2 messages, 3 users, order " +
                        std::string(GetParam()) + "</title>"),
              std::string::npos);
    EXPECT_EQ(occurrences(page, "<script"), 2u);
    EXPECT_EQ(occurrences(page, "</script"), 2u);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cimg src=x onerror=1\\u003e"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderPage, testing::Values("none", "fifo", "causal", "agreed"));

TEST(SequencerPage, KeepsItsTitle) {
    RunRecord record = test::questionAnswerStory("none");
    record.info.order = "sequencer";
    EXPECT_NE(renderReplayPage(record).find("<title>Q-VARO replay: 2 messages, 3 users</title>"),
              std::string::npos);
}

// The page of several orders: each order's data once, the first order's pictures
// in the page and the others' in templates; the script and style once; a hostile
// word stays data in every order.
TEST(ComparePage, HoldsEveryOrderOnceWithOneScriptAndStyle) {
    const std::string word = "</script><img src=x onerror=1>";
    std::vector<ComparedRun> runs;
    for (const char* order : {"none", "causal", "agreed"})
        runs.push_back({order, test::questionAnswerStory(order, word)});
    const std::string page = renderComparePage(runs);
    EXPECT_NE(page.find("<title>Q-VARO replay: 2 messages, 3 users, orders none, causal, "
                        "agreed</title>"),
              std::string::npos);
    EXPECT_NE(page.find("id=\"qv-data\">{\"orders\":[\n{\"order\":\"none\","), std::string::npos);
    EXPECT_EQ(occurrences(page, "{\"order\":\"causal\","), 1u);
    EXPECT_EQ(occurrences(page, "{\"order\":\"agreed\","), 1u);
    EXPECT_EQ(occurrences(page, "<template id=\"qv-pictures-"), 2u);
    EXPECT_NE(page.find("<template id=\"qv-pictures-2\">"), std::string::npos);
    EXPECT_EQ(occurrences(page, "id=\"qvaro-diagram\""), 3u);
    EXPECT_EQ(occurrences(page, "<style>"), 1u);
    EXPECT_EQ(occurrences(page, "<script"), 2u);
    EXPECT_EQ(occurrences(page, "</script"), 2u);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(
        occurrences(page, "\"word\":\"\\u003c/script\\u003e\\u003cimg src=x onerror=1\\u003e\""),
        3u);
}

TEST(ComparePage, OfOneOrderIsStillAPageWithItsSwitch) {
    const std::string page = renderComparePage({{"fifo", test::questionAnswerStory("fifo")}});
    EXPECT_NE(page.find("{\"orders\":[\n{\"order\":\"fifo\","), std::string::npos);
    EXPECT_EQ(page.find("<template"), std::string::npos);
    EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
}

}  // namespace
}  // namespace qvaro
