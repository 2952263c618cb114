/*
 * Checks the prose summary and the printed table that compare message orders, using rows built by
 * hand rather than runs. Each summary case starts from rows that kept every promise, breaks chosen
 * flags in some, and looks for phrases in the text made from them. The last test holds the table's
 * printed key to the list of column meanings the page uses.
 */
#include "core/record/comparison_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

// A row that kept every promise, displayed everything and took `worst` seconds at worst.
ComparedRow kept(const std::string& order, std::uint64_t copies, std::uint64_t control = 0,
                 std::int64_t worst = 2'000'000'000) {
    ComparedRow row;
    row.order = order;
    row.copies = copies;
    row.control = control;
    row.worstNanos = worst;
    // Half the worst, so the two can't be confused: the default row must read 2.0 s, and a summary
    // quoting the mean would say 1.0 s.
    row.meanNanos = worst / 2;
    row.displays = 6;
    return row;
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct SummaryCase {
    std::string name;
    std::vector<ComparedRow> rows;
    std::vector<std::string> said;  // each in the summary
};

class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, SaysWhatTheRowsShow) {
    const std::string summary = comparisonSummary(GetParam().rows);
    for (const std::string& words : GetParam().said) {
        EXPECT_NE(summary.find(words), std::string::npos) << words << "\nnot in: " << summary;
    }
}

std::vector<ComparedRow> question() {
    std::vector<ComparedRow> rows{kept("none", 6, 0, 4'000'000'000), kept("fifo", 6),
                                  kept("causal", 6), kept("sequencer", 8),
                                  kept("agreed", 6, 12, 3'500'000'000)};
    // Rows 0 and 1 are none and fifo, which leaves causal, sequencer and agreed as the orders to
    // be named for agreement and causality.
    for (int k = 0; k < 2; ++k) {
        rows[k].agreement = false;
        rows[k].causalOrder = false;
    }
    rows[0].senderOrder = false;
    return rows;
}

std::vector<ComparedRow> crash() {
    std::vector<ComparedRow> rows{kept("sequencer", 9), kept("agreed", 6, 12)};
    rows[1].progress = false;
    // With no displays the summary must print a dash for the time, although worstNanos still holds
    // the 2 s that kept() set.
    rows[1].displays = 0;
    rows[1].stoppedBy = "User 1 after 0 of 3 messages";
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Summary,
    testing::Values(
        SummaryCase{"SomeOrdersDisagree",
                    question(),
                    {"The users agreed on one order of display under causal, sequencer and "
                     "agreed.",
                     "Each sender's messages came in the order sent under fifo, causal, "
                     "sequencer and agreed;",
                     "no message came before one it depends on under causal, sequencer and "
                     "agreed.",
                     "none 6, 4.0 s; fifo 6, 2.0 s;", "agreed 18 (12 of them control), 3.5 s."}},
        SummaryCase{"EveryOrderKeepsEveryPromise",
                    {kept("none", 3), kept("fifo", 3), kept("causal", 3)},
                    {"agreed on one order of display under every order.",
                     "in the order sent under every order;", "depends on under every order."}},
        SummaryCase{"ACrashStopsOneOrder",
                    crash(),
                    {"sequencer 9, 2.0 s; agreed 18 (12 of them control), \xE2\x80\x94.",
                     "Progress stopped under agreed: not every user displayed every message."}},
        SummaryCase{"LossesUnderTheSequencerAlone",
                    {kept("sequencer", 5)},
                    {"agreed on one order of display under sequencer."}}),
    [](const testing::TestParamInfo<SummaryCase>& param) { return param.param.name; });

TEST(Summary, OfNoRowsIsEmpty) { EXPECT_EQ(comparisonSummary({}), ""); }

// The key the page shows is the one the console prints under its table, word for
// word: one list of what the columns say, the heads among the table's.
TEST(ComparisonKey, IsWhatTheConsolePrintsUnderTheTable) {
    const std::string table = comparisonTable({kept("sequencer", 5)}, 2);
    // The key may wrap anywhere between words, so line ends become spaces before a whole sentence
    // is sought.
    std::string flat;
    for (const char c : table) flat += c == '\n' ? ' ' : c;
    for (const ColumnKey& entry : comparisonKey()) {
        const std::string said = std::string(entry.heads) + ": " + std::string(entry.meaning) + ".";
        EXPECT_NE(flat.find(said), std::string::npos) << said;
    }
    // Only the first line is searched, because the key below repeats the heads and would hide one
    // missing from the table.
    for (const std::string_view head : comparisonHeads())
        EXPECT_NE(table.substr(0, table.find('\n')).find(head), std::string::npos) << head;
}

}  // namespace
}  // namespace qvaro
