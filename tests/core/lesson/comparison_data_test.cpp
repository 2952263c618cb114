/*
 * Feeds short lesson texts to lessonComparisonJson and checks the JSON that comes back by looking
 * for pieces of text in it, without parsing it. rowOf cuts out one order's row, so a verdict found
 * there belongs to that order and not to its neighbour. The lessons cover a plain run, a lost
 * copy, a malformed line, and crashes with and without recovery. The last test also hands rows
 * built by hand to comparisonTable, to check the console's layout.
 */
#include "core/lesson/comparison_data.h"

#include <gtest/gtest.h>

#include "core/record/comparison_table.h"

#include <string>

namespace qvaro {
namespace {

// The row of `order` in the table, from its opening brace to its closing one.
std::string rowOf(const std::string& table, const std::string& order) {
    // The quote after the name makes it match whole, and the brace ties the match to the start of
    // a row. A missing row gives an empty string, on which a check that something is absent would
    // pass, so the tests pair each such check with one that needs the row to be there.
    const std::size_t begin = table.find("{\"order\":\"" + order + "\"");
    if (begin == std::string::npos) return "";
    // The first closing brace ends the row, which holds only while a row has no nested object and
    // no brace within its strings.
    return table.substr(begin, table.find('}', begin) + 1 - begin);
}

TEST(LessonComparison, EveryOrderTellsItsOwnVerdicts) {
    // The answer reaches User 3 four seconds before the question.
    const std::string lesson = "seed 7\n0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n";
    const std::string table = lessonComparisonJson(lesson);
    // With a start position of 0, rfind can match at index 0 alone, so this asks whether the data
    // starts with the text.
    EXPECT_EQ(table.rfind("{\"rows\":[\n{\"order\":\"none\",", 0), 0u) << table;
    const struct {
        const char* order;
        bool agreement;
        bool causalOrder;
    } cases[] = {
        {"none", false, false},    {"fifo", false, false}, {"causal", true, true},
        {"sequencer", true, true}, {"agreed", true, true},
    };
    // Zero works as the start because the first row lies at index 10, after the opening of the
    // rows and a newline, so the strict comparison below holds for it too.
    std::size_t last = 0;
    for (const auto& c : cases) {
        const std::string row = rowOf(table, c.order);
        ASSERT_FALSE(row.empty()) << c.order;
        const std::size_t at = table.find(row);
        EXPECT_GT(at, last) << c.order << ": rows from the weakest order to the strongest";
        last = at;
        EXPECT_NE(row.find(std::string("\"agreement\":") + (c.agreement ? "true" : "false")),
                  std::string::npos)
            << row;
        EXPECT_NE(row.find(std::string("\"causalOrder\":") + (c.causalOrder ? "true" : "false")),
                  std::string::npos)
            << row;
        // The lesson has no loss and no crash, so every order finishes and only agreement and
        // causal order tell the rows apart.
        EXPECT_NE(row.find("\"progress\":true"), std::string::npos) << row;
        EXPECT_EQ(row.find("fault"), std::string::npos) << row;
    }
    // Only the agreement sends proposals and final priorities.
    EXPECT_NE(rowOf(table, "sequencer").find("\"control\":0,"), std::string::npos);
    // The colon before the zero and the comma after it pin the whole number: a count of 10 would
    // not match.
    EXPECT_EQ(rowOf(table, "agreed").find("\"control\":0,"), std::string::npos);
}

// After the rows, the table's heads and key as the console prints them, and what the
// rows say in words: the page takes all three from here.
TEST(LessonComparison, ComesWithItsHeadsKeyAndSummary) {
    const std::string table =
        lessonComparisonJson("seed 7\n0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n");
    // The leading newline in these searches requires each part to begin a line of its own.
    EXPECT_NE(table.find("\n\"heads\":[\"Order\",\"Agree\",\"Progress\","), std::string::npos)
        << table;
    EXPECT_NE(table.find("\n\"key\":[{\"heads\":\"Agree\",\"meaning\":\"every user displayed one "
                         "common order\"},"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n\"summary\":\"The users agreed on one order of display under causal, "
                         "sequencer and agreed. "),
              std::string::npos)
        << table;
    EXPECT_EQ(table.substr(table.size() - 2), "\"}");
}

TEST(LessonComparison, LossesAreToldUnderTheSequencerAloneAndFaultsUnderNone) {
    const std::string losing = lessonComparisonJson("seed 1\n0 text A @0,0,0\n0 text B @1,x,1\n");
    for (const char* order : {"none", "fifo", "causal", "agreed"}) {
        EXPECT_NE(
            rowOf(losing, order).find("\"fault\":\"3:10: expected no lost copy (x) with order "),
            std::string::npos)
            << losing;
    }
    // The sequencer accepts a lost copy, but the lesson has no recover line, so the loss shows as
    // missing progress and not as a fault.
    const std::string sequencer = rowOf(losing, "sequencer");
    EXPECT_NE(sequencer.find("\"progress\":false"), std::string::npos) << sequencer;
    EXPECT_EQ(sequencer.find("fault"), std::string::npos) << sequencer;

    const std::string faulty = lessonComparisonJson("0 text A\n1 txt <B>\n");
    for (const char* order : {"none", "fifo", "causal", "sequencer", "agreed"})
        EXPECT_NE(rowOf(faulty, order).find("\"fault\":\"2:3: expected"), std::string::npos)
            << faulty;
    EXPECT_EQ(faulty.find('<'), std::string::npos) << "the data may stand in a page";
}

TEST(LessonComparison, ARowACrashStoppedSaysWhoStoppedAndWhy) {
    // Neither message fixes its delays with @, so the expected count of 0 of 2 goes with seed 1
    // and may change with another seed.
    const std::string table = lessonComparisonJson("seed 1\n0 text A\n0.5 crash u2\n1 text B\n");
    const std::string down = "User 2 after 0 of 2 messages, down since 0.5 s";
    // The quote right after the words closes the value, so under these orders User 2 is the only
    // one named as stopped.
    for (const char* order : {"none", "fifo", "causal", "sequencer"})
        EXPECT_NE(rowOf(table, order).find("\"stoppedBy\":\"" + down + "\""), std::string::npos)
            << table;
    // Under agreement the others wait for the proposal the down user never sends.
    EXPECT_NE(rowOf(table, "agreed")
                  .find("\"stoppedBy\":\"User 1 after 0 of 2 messages, waiting for message 2: "
                        "waiting for User 2's proposal; User 2 is down; " +
                        down + "; User 3 "),
              std::string::npos)
        << table;
    // A crash the story gets over says nothing of it.
    const std::string over =
        lessonComparisonJson("seed 1\nrecover\n0 text A\n0.5 crash u2\n1 restart u2\n20 text B\n");
    EXPECT_NE(rowOf(over, "sequencer").find("\"progress\":true"), std::string::npos) << over;
    EXPECT_EQ(rowOf(over, "sequencer").find("stoppedBy"), std::string::npos) << over;
}

// Nothing displayed took no time only in that it never came: no delay is given,
// neither in the playground's data nor in the console's table.
TEST(LessonComparison, NothingDisplayedHasNoDelay) {
    const std::string table = lessonComparisonJson("seed 7\n0 text Hello\n1 crash u3\n");
    EXPECT_NE(rowOf(table, "agreed").find("\"meanNanos\":null,\"worstNanos\":null"),
              std::string::npos)
        << table;
    // User 3's crash does not keep the sequencer's row from having displays to measure, so both of
    // its delays are numbers.
    EXPECT_NE(rowOf(table, "sequencer").find("\"meanNanos\":"), std::string::npos) << table;
    EXPECT_EQ(rowOf(table, "sequencer").find("null"), std::string::npos) << table;

    // Built by hand, the two rows differ in whether anything was displayed: the second leaves its
    // displays and delays unset. Delays are in nanoseconds, so 2'500'000'000 prints as 2.5 s.
    ComparedRow shown;
    shown.order = "fifo";
    shown.meanNanos = 2'500'000'000;
    shown.worstNanos = 4'000'000'000;
    shown.displays = 2;
    ComparedRow none;
    none.order = "agreed";
    const std::string text = comparisonTable({shown, none}, 0);
    EXPECT_NE(text.find("fifo    held   complete  held    held         0        0  2.5 s  4.0 s\n"),
              std::string::npos)
        << text;
    // The three bytes are one dash in UTF-8. Six spaces and the dash fill the same seven columns
    // as two spaces and "2.5 s", so the padding has to count characters and not bytes.
    EXPECT_NE(
        text.find("agreed  held   complete  held    held         0        0      \xE2\x80\x94      "
                  "\xE2\x80\x94\n"),
        std::string::npos)
        << text;
}

}  // namespace
}  // namespace qvaro
