#include "core/lesson/order_laws.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

// The question reaches User 3 after its answer unless causal order holds the
// answer back: 5 knobs under the orders without a sequencer, 3,125 runs.
constexpr std::string_view QuestionAnswer = "users 3\n0 text Q @0,0,4\nre 1 1 u1 text A\n";

LawRequest requestFor(std::vector<OrderName> orders, std::vector<SearchProperty> properties,
                      std::uint64_t runsPerSearch = 10'000) {
    LawRequest request;
    request.seedWhenNone = 11;
    request.orders = std::move(orders);
    request.properties = std::move(properties);
    request.runsPerSearch = runsPerSearch;
    return request;
}

TEST(OrderLaws, WordsForEachAnswer) {
    using Kind = LawCell::Kind;
    const struct {
        LawCell cell;
        std::string words;
    } cases[] = {
        {{Kind::Breaks, 0, 1}, "breaks with no change"},
        {{Kind::Breaks, 1, 6}, "breaks with 1 change"},
        {{Kind::Breaks, 3, 900}, "breaks with 3 changes"},
        {{Kind::Never, 0, 3125}, "never"},
        {{Kind::NoneFound, 0, 12345}, "none found in 12,345"},
        {{Kind::NotSearched, 0, 0}, "not searched"},
    };
    for (const auto& c : cases) EXPECT_EQ(lawWords(c.cell), c.words);
}

// Each cell is the answer the search of that order alone gives: a law where the
// whole space was covered, a nearest run's size where one breaks it.
TEST(OrderLaws, EachCellIsThatOrdersOwnSearch) {
    const auto rows =
        searchLaws(QuestionAnswer, requestFor({OrderName::None, OrderName::Causal},
                                              {SearchProperty::Agreement, SearchProperty::Causal}));
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].order, OrderName::None);
    EXPECT_EQ(rows[0].knobs, 5U);
    ASSERT_EQ(rows[0].cells.size(), 2U);
    EXPECT_EQ(rows[0].cells[0].kind, LawCell::Kind::Breaks);
    EXPECT_EQ(rows[0].cells[1].kind, LawCell::Kind::Breaks);
    ASSERT_EQ(rows[1].cells.size(), 2U);
    for (const LawCell& cell : rows[1].cells) {
        EXPECT_EQ(cell.kind, LawCell::Kind::Never);
        EXPECT_EQ(cell.runs, 3125U);
    }
}

// A search cut short by its bound says how far it got, never "never"; the
// lesson's own order line does not decide the row's order.
TEST(OrderLaws, TheBoundIsSaidAndTheRowsOrderWins) {
    const std::string lesson = "order fifo\n" + std::string(QuestionAnswer);
    const auto rows =
        searchLaws(lesson, requestFor({OrderName::Causal}, {SearchProperty::Agreement}, 100));
    ASSERT_EQ(rows.size(), 1U);
    ASSERT_EQ(rows[0].cells.size(), 1U);
    EXPECT_EQ(rows[0].cells[0].kind, LawCell::Kind::NoneFound);
    EXPECT_EQ(rows[0].cells[0].runs, 100U);
}

// Stopped: the search it ends says what it covered, the later ones are not
// searched, and an order that refuses the lesson is not searched either.
TEST(OrderLaws, StoppedAndRefusedSearchesAreSaidSo) {
    SearchControl control;
    int asked = 0;
    control.stop = [&asked] { return ++asked > 2; };
    const auto stopped = searchLaws(
        QuestionAnswer,
        requestFor({OrderName::Causal, OrderName::Agreed}, {SearchProperty::Agreement}), control);
    ASSERT_EQ(stopped.size(), 2U);
    EXPECT_EQ(stopped[0].cells[0].kind, LawCell::Kind::NoneFound);
    EXPECT_GT(stopped[0].cells[0].runs, 0U);
    EXPECT_LT(stopped[0].cells[0].runs, 3125U);
    EXPECT_EQ(stopped[1].cells[0].kind, LawCell::Kind::NotSearched);

    const auto refused =
        searchLaws("users 2\n0 text A @0,x\n",
                   requestFor({OrderName::Fifo, OrderName::Sequencer}, {SearchProperty::Progress}));
    ASSERT_EQ(refused.size(), 2U);
    EXPECT_EQ(refused[0].cells[0].kind, LawCell::Kind::NotSearched);
    EXPECT_NE(refused[1].cells[0].kind, LawCell::Kind::NotSearched);
}

// The table names each property asked for, each order's row in the words of
// its answers, and the bound of the searches.
TEST(OrderLaws, TheTableHasARowByOrderAndAColumnByProperty) {
    using Kind = LawCell::Kind;
    const std::vector<LawRow> rows{
        {OrderName::Fifo, {{Kind::Breaks, 1, 6}, {Kind::Never, 0, 3125}}, 5},
        {OrderName::Sequencer, {{Kind::NoneFound, 0, 5000}, {Kind::Never, 0, 3125}}, 7},
        {OrderName::Agreed, {{}, {}}, 0},
    };
    const std::string table =
        lawTable(rows, {SearchProperty::Agreement, SearchProperty::Causal}, 5000);
    EXPECT_NE(table.find("Order      Knobs  Agree                 Causal\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("fifo           5  breaks with 1 change  never\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("sequencer      7  none found in 5,000   never\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("agreed         -  not searched          not searched\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("(5,000 runs)."), std::string::npos) << table;
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 80U) << table.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
}  // namespace qvaro
