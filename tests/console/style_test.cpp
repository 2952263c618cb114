/*
 * Fixes the exact bytes that a TextStyle writes and those that stripSgr takes away. Each row of
 * the render table runs once with colour on and once with it off, set through a ColourGuard
 * because render is given only the text there. Those rows expect the doubled wrap; a separate test
 * covers the single wrap, first by arguments and then through the guard. A changed byte fails here
 * even if a screen would look the same.
 */
#include "console/style.h"

#include <gtest/gtest.h>

#include <ostream>

#include "colour_guard.h"

namespace qvaro {
namespace {

// A std::string rather than a plain literal, because + cannot join two literals.
const std::string E = "\x1b";

// Codes are joined in the given order, duplicates and zeros included. The extra parentheses keep
// the preprocessor from splitting the macro's arguments at the comma in {30, 42}.
TEST(TextStyle, CodeStringAndOpeningSequence) {
    EXPECT_EQ((TextStyle{{30, 42}}.codeString()), "30;42");
    EXPECT_EQ(TextStyle{{94}}.codeString(), "94");
    EXPECT_EQ(TextStyle{}.codeString(), "");
    EXPECT_EQ((TextStyle{{30, 42}}.openingSequence()), E + "[30;42m");
    EXPECT_EQ(TextStyle{}.openingSequence(), E + "[m");
    EXPECT_EQ((TextStyle{{1, 1, 0}}.codeString()), "1;1;0");
}

// The colourOff bytes are not simply the text without sequences: an empty style adds ESC[m after a
// reset even with colour off.
struct RenderCase {
    const char* name;
    TextStyle style;
    std::string text;
    std::string colourOn;
    std::string colourOff;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const RenderCase& testCase, std::ostream* out) { *out << testCase.name; }

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, BytesWithColourOnAndOff) {
    const RenderCase& c = GetParam();
    {
        // Each guard has its own block, so the first is gone before the second is made.
        ColourGuard on(true);
        EXPECT_EQ(c.style.render(c.text), c.colourOn);
    }
    {
        ColourGuard off(false);
        EXPECT_EQ(c.style.render(c.text), c.colourOff);
    }
}

// The doubled wrap opens the whole text, then opens and resets each line, then resets the whole. A
// reset inside the text is followed by the opening sequence again, so the z of InnerReset stays
// styled. A final line feed leaves an empty last line that still gets its pair. With colour off,
// ESC[?25m goes because it has parameters and ends in m, while ESC[m and ESC[2K stay.
INSTANTIATE_TEST_SUITE_P(
    Examples, RenderTest,
    ::testing::Values(
        RenderCase{"TwoLines", TextStyle{{94}}, "AB\nCD",
                   E + "[94m" + E + "[94mAB" + E + "[0m\n" + E + "[94mCD" + E + "[0m" + E + "[0m",
                   "AB\nCD"},
        RenderCase{"InnerReset", TextStyle{{32}}, "x" + E + "[0;31my" + E + "[0mz",
                   E + "[32m" + E + "[32mx" + E + "[0;31my" + E + "[0m" + E + "[32mz" + E + "[0m" +
                       E + "[0m",
                   "xyz"},
        RenderCase{"OneLine", TextStyle{{30, 42}}, "T",
                   E + "[30;42m" + E + "[30;42mT" + E + "[0m" + E + "[0m", "T"},
        RenderCase{"EmptyText", TextStyle{{30, 42}}, "",
                   E + "[30;42m" + E + "[30;42m" + E + "[0m" + E + "[0m", ""},
        RenderCase{"TrailingLineFeed", TextStyle{{94}}, "AB\n",
                   E + "[94m" + E + "[94mAB" + E + "[0m\n" + E + "[94m" + E + "[0m" + E + "[0m",
                   "AB\n"},
        RenderCase{"EmptyStyleAddsAfterReset", TextStyle{}, "a" + E + "[0mb\nc" + E + "[0m",
                   "a" + E + "[0m" + E + "[mb\nc" + E + "[0m" + E + "[m",
                   "a" + E + "[0m" + E + "[mb\nc" + E + "[0m" + E + "[m"},
        RenderCase{"EmptyStylePlainText", TextStyle{}, "plain\ntext\n", "plain\ntext\n",
                   "plain\ntext\n"},
        RenderCase{"CarriageReturnStaysInLine", TextStyle{{32}}, "a\rb",
                   E + "[32m" + E + "[32ma\rb" + E + "[0m" + E + "[0m", "a\rb"},
        RenderCase{"OffStripsOnlySgr", TextStyle{{32}},
                   E + "[1;33mx" + E + "[mY" + E + "[2Kz" + E + "[?25m",
                   E + "[32m" + E + "[32m" + E + "[1;33mx" + E + "[mY" + E + "[2Kz" + E + "[?25m" +
                       E + "[0m" + E + "[0m",
                   "x" + E + "[mY" + E + "[2Kz"},
        // Removing one sequence joins its neighbours into another; none may survive.
        RenderCase{
            "OffLeavesNoNestedSgr", TextStyle{{32}}, E + "[" + E + "[" + E + "[1m1m1mx",
            E + "[32m" + E + "[32m" + E + "[" + E + "[" + E + "[1m1m1mx" + E + "[0m" + E + "[0m",
            "x"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The wrap of runs with options: each line in one opening sequence and one
// reset, nothing around the whole; colourless text is the same either way.
TEST(TextStyle, WrapOnceGivesEachLineOneSequenceInAndOneOut) {
    const struct {
        const char* name;
        TextStyle style;
        std::string text;
        std::string once;
    } cases[] = {
        {"one line", TextStyle{{30, 42}}, "T", E + "[30;42mT" + E + "[0m"},
        {"two lines", TextStyle{{94}}, "AB\nCD",
         E + "[94mAB" + E + "[0m\n" + E + "[94mCD" + E + "[0m"},
        {"trailing line feed", TextStyle{{94}}, "AB\n",
         E + "[94mAB" + E + "[0m\n" + E + "[94m" + E + "[0m"},
        {"inner reset", TextStyle{{32}}, "x" + E + "[0;31my" + E + "[0mz",
         E + "[32mx" + E + "[0;31my" + E + "[0m" + E + "[32mz" + E + "[0m"},
        {"empty text", TextStyle{{30, 42}}, "", E + "[30;42m" + E + "[0m"},
        {"empty style", TextStyle{}, "a" + E + "[0mb", "a" + E + "[0m" + E + "[mb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.render(c.text, true, ColourWrap::Once), c.once) << c.name;
        // With colour off the kind of wrap must make no difference.
        EXPECT_EQ(c.style.render(c.text, false, ColourWrap::Once),
                  c.style.render(c.text, false, ColourWrap::Twice))
            << c.name;
        // Made after the calls with explicit arguments, so only the call below depends on it.
        const ColourGuard process(true, ColourWrap::Once);
        EXPECT_EQ(c.style.render(c.text), c.once) << c.name << ": the process-wide wrap";
    }
}

// A sequence needs at least one parameter and a closing m to be removed: ESC[m and the unfinished
// ESC[12 stay. In ESC ESC[1m the first ESC begins no sequence, so it is left over.
TEST(StripSgr, PatternAndNearMisses) {
    EXPECT_EQ(stripSgr(E + "[30;42mA" + E + "[0m"), "A");
    EXPECT_EQ(stripSgr(E + "[m"), E + "[m");
    EXPECT_EQ(stripSgr(E + "[12"), E + "[12");
    EXPECT_EQ(stripSgr(E + E + "[1m"), E);
    EXPECT_EQ(stripSgr(E + "[1;x m"), E + "[1;x m");
    EXPECT_EQ(stripSgr(""), "");
}

}  // namespace
}  // namespace qvaro
