/*
 * Checks the column widths of code points, of whole texts and of lines with colour sequences, both
 * against values written by hand and against slower computations of the same result. The case
 * tables fix the rules; a sweep over all code points compares the lookup table with the lists it
 * must agree with; random texts compare DisplayWidth with a plain decoder and visibleWidth with
 * stripping first and measuring afterwards. The East Asian mode is passed as an argument except in
 * one test, which sets the process-wide flag and has to put it back.
 */
#include "console/width.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>
#include <vector>

#include "console/grapheme.h"
#include "console/style.h"
#include "console/unicode_tables.h"
#include "console/width_rules.h"

namespace qvaro {
namespace {

struct CodePointCase {
    char32_t cp;
    int off;  // width with East Asian mode off
    int on;   // width with it on
};

class CodePointWidthTest : public ::testing::TestWithParam<CodePointCase> {};

// Holds the table lookup and the rule lists to the same expected numbers, so a failure shows which
// of the two has moved.
TEST_P(CodePointWidthTest, BothModes) {
    const CodePointCase& c = GetParam();
    // The cast is needed because C++20 streams refuse a char32_t; hex matches the way the table
    // writes the code points.
    EXPECT_EQ(CodePointWidth(c.cp, false), c.off) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(CodePointWidth(c.cp, true), c.on) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(codePointWidthByRules(c.cp, false), c.off);
    EXPECT_EQ(codePointWidthByRules(c.cp, true), c.on);
}

// Ambiguous code points are expected at 1 with the mode off and 2 with it on, also below U+0300:
// U+00B7 gives 1 and 2. Several rows stand on an edge: U+3FFFD is the last wide code point and
// U+3FFFE already counts 1, while 0x110000, one past the end of Unicode, counts 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, CodePointWidthTest,
    ::testing::Values(
        // Controls, including tab, and the C1 range and soft hyphen.
        CodePointCase{0x0000, 0, 0}, CodePointCase{0x0009, 0, 0}, CodePointCase{0x001F, 0, 0},
        CodePointCase{0x007F, 0, 0}, CodePointCase{0x0085, 0, 0}, CodePointCase{0x009F, 0, 0},
        CodePointCase{0x00AD, 0, 0},
        // Narrow: one column in both modes.
        CodePointCase{0x0020, 1, 1}, CodePointCase{0x0041, 1, 1}, CodePointCase{0x007E, 1, 1},
        CodePointCase{0x00A2, 1, 1}, CodePointCase{0x27E6, 1, 1}, CodePointCase{0x2986, 1, 1},
        // Ambiguous: one column below U+0300 or outside East Asian mode, two inside it.
        CodePointCase{0x00A1, 1, 2}, CodePointCase{0x00B7, 1, 2}, CodePointCase{0x02C7, 1, 2},
        CodePointCase{0x2228, 1, 2}, CodePointCase{0x2580, 1, 2}, CodePointCase{0x2584, 1, 2},
        CodePointCase{0x2588, 1, 2}, CodePointCase{0xE000, 1, 2}, CodePointCase{0xFE00, 1, 2},
        CodePointCase{0xFFFD, 1, 2}, CodePointCase{0x10FFFD, 1, 2},
        // Combining and non-printing: none, even when also ambiguous or wide.
        CodePointCase{0x0300, 0, 0}, CodePointCase{0x0301, 0, 0}, CodePointCase{0x036F, 0, 0},
        CodePointCase{0x3099, 0, 0}, CodePointCase{0x309A, 0, 0}, CodePointCase{0x200B, 0, 0},
        CodePointCase{0x2028, 0, 0}, CodePointCase{0xD800, 0, 0}, CodePointCase{0xFEFF, 0, 0},
        CodePointCase{0xFFFF, 0, 0}, CodePointCase{0x1E8D6, 0, 0},
        // Wide and fullwidth.
        CodePointCase{0x1100, 2, 2}, CodePointCase{0x65E5, 2, 2}, CodePointCase{0x672C, 2, 2},
        CodePointCase{0xFF01, 2, 2}, CodePointCase{0x1F600, 2, 2}, CodePointCase{0x20000, 2, 2},
        CodePointCase{0x3FFFD, 2, 2},
        // Neutral and halfwidth: one column.
        CodePointCase{0x00A0, 1, 1}, CodePointCase{0x0600, 1, 1}, CodePointCase{0xFF61, 1, 1},
        CodePointCase{0x3FFFE, 1, 1}, CodePointCase{0x1F1E6, 1, 1},
        // Beyond Unicode.
        CodePointCase{0x110000, 0, 0}, CodePointCase{0xFFFFFFFF, 0, 0}));

TEST(CodePointWidth, FollowsTheProcessWideMode) {
    // The checks below are EXPECT and not ASSERT, which would return on failure before the flag is
    // restored and so change the mode for later tests.
    const bool saved = eastAsianMode;
    eastAsianMode = true;
    EXPECT_EQ(CodePointWidth(0x2228), 2);
    EXPECT_EQ(DisplayWidth("\u2228"), 2);
    // The colour sequences add nothing, so the result is the width of the sign alone.
    EXPECT_EQ(visibleWidth("\x1b[1m\u2228\x1b[0m"), 2);
    eastAsianMode = false;
    EXPECT_EQ(CodePointWidth(0x2228), 1);
    EXPECT_EQ(DisplayWidth("\u2228"), 1);
    eastAsianMode = saved;
}

// The per-code-point lookup table must agree with the rule lists and with the
// segmentation range tables for every code point.
TEST(UnicodeTables, LookupTableMatchesRulesAndRangesEverywhere) {
    // Holds one entry for each code point up to 0x10FFFF, so the ranges must not reach beyond that
    // or the loops below would write outside the vector. Code points in no range stay Other.
    std::vector<GraphemeClass> classes(0x110000, GraphemeClass::Other);
    for (const auto& r : unicode::graphemeBreakRanges) {
        for (char32_t cp = r.first; cp <= r.last; ++cp) classes[cp] = r.value;
    }
    // Runs after the break ranges on purpose: a code point found in both lists ends up as
    // ExtendedPictographic.
    for (const auto& r : unicode::extendedPictographicRanges) {
        for (char32_t cp = r.first; cp <= r.last; ++cp)
            classes[cp] = GraphemeClass::ExtendedPictographic;
    }
    // Ends the sweep after about ten reports, so that a broken table does not print a failure for
    // every code point. One code point can add three, two widths and a class, so the count can
    // reach 12.
    int mismatches = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF && mismatches < 10; ++cp) {
        for (const bool ea : {false, true}) {
            if (CodePointWidth(cp, ea) != codePointWidthByRules(cp, ea)) {
                ADD_FAILURE() << "width of U+" << std::hex << static_cast<unsigned>(cp)
                              << " in mode " << ea;
                ++mismatches;
            }
        }
        if (graphemeClassOf(cp) != classes[cp]) {
            ADD_FAILURE() << "class of U+" << std::hex << static_cast<unsigned>(cp);
            ++mismatches;
        }
    }
}

TEST(UnicodeTables, ClassListsHaveTheirSizesAndBounds) {
    using namespace unicode;
    EXPECT_EQ(nonPrintingRanges.size(), 12u);
    EXPECT_EQ(combiningRanges.size(), 43u);
    EXPECT_EQ(narrowRanges.size(), 7u);
    // ASSERT, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(wideRanges.size(), 116u);
    EXPECT_EQ(wideRanges.front().first, 0x1100u);
    EXPECT_EQ(wideRanges.front().last, 0x115Fu);
    EXPECT_EQ(wideRanges.back().first, 0x30000u);
    EXPECT_EQ(wideRanges.back().last, 0x3FFFDu);
    ASSERT_EQ(ambiguousRanges.size(), 179u);
    EXPECT_EQ(ambiguousRanges.front().first, 0xA1u);
    EXPECT_EQ(ambiguousRanges.back().first, 0x100000u);
    EXPECT_EQ(ambiguousRanges.back().last, 0x10FFFDu);
    // Membership in this list does not decide the width alone: U+0300 is in it, yet
    // CodePointWidthTest expects 0 for it in both modes, so the combining rule has to win.
    for (const char32_t cp : {0x0300u, 0x036Fu, 0xE000u, 0xF0000u, 0xFE00u, 0xFE0Fu, 0xFFFDu}) {
        EXPECT_TRUE(inRanges(ambiguousRanges, cp)) << std::hex << static_cast<unsigned>(cp);
    }
    // Sorted, disjoint and not touching: every list is merged.
    for (const auto list : {std::span<const CodePointRange>(nonPrintingRanges),
                            std::span<const CodePointRange>(combiningRanges),
                            std::span<const CodePointRange>(narrowRanges),
                            std::span<const CodePointRange>(wideRanges),
                            std::span<const CodePointRange>(ambiguousRanges)}) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_LE(list[i].first, list[i].last);
            if (i > 0) {
                // Greater than last + 1 rules out touching as well as overlapping ranges. After a
                // range ending at 0x115F the next may start at 0x1161 at the earliest; one
                // starting at 0x1160 should have been merged into it.
                EXPECT_GT(list[i].first, list[i - 1].last + 1);
            }
        }
    }
}

// The two widths differ when the text holds ambiguous characters. BannerRow has four blocks and
// five spaces: 4 + 5 = 9 with the mode off, 8 + 5 = 13 with it on.
struct TextCase {
    const char* name;
    std::string text;
    std::int64_t off;
    std::int64_t on;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const TextCase& testCase, std::ostream* out) { *out << testCase.name; }

class DisplayWidthTest : public ::testing::TestWithParam<TextCase> {};

// The unit measured is the grapheme cluster, not the code point. In PrependBeforeAscii, U+0600 and
// the a form one cluster of width 1 and the b adds 1, giving 2 and not 3. Three regional
// indicators make a pair and a single one, two clusters of one column each.
TEST_P(DisplayWidthTest, BothModes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(DisplayWidth(c.text, false), c.off);
    EXPECT_EQ(DisplayWidth(c.text, true), c.on);
}

// Bytes that decode to nothing count as U+FFFD, which is ambiguous, so each gives 1 or 2 columns.
// TruncatedBeforeAscii has two such bytes and an a: 2 + 1 = 3 with the mode off, 4 + 1 = 5 with it
// on. Some literals are written in two parts because a hex escape takes in all hex digits that
// follow: "\x97a" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayWidthTest,
    ::testing::Values(
        TextCase{"Empty", "", 0, 0}, TextCase{"Ascii", "Hello, world!", 13, 13},
        TextCase{"Ideographs", "\u65E5\u672C", 4, 4}, TextCase{"CombiningAcute", "e\u0301", 1, 1},
        TextCase{"CombiningInsideAsciiRun", "abc\u0301def", 6, 6},
        TextCase{"ZeroWidthSpace", "\u200B", 0, 0}, TextCase{"Tab", "\t", 0, 0},
        TextCase{"ControlsInsideAscii",
                 "ab\r\ncd\x01"
                 "e",
                 5, 5},
        TextCase{"BannerRow", "\u2588\u2588    \u2588\u2588 ", 9, 13},
        TextCase{"LogicalOr", "\u2228", 1, 2}, TextCase{"LoneCombiningMark", "\u0301", 0, 0},
        TextCase{"VoicedSoundMark", "\u304B\u3099", 2, 2},
        TextCase{"HangulJamoSyllable", "\u1100\u1161\u11A8", 2, 2},
        TextCase{"HangulPrecomposedThenTrailing", "\uAC00\u11A8", 2, 2},
        TextCase{"SpacingMark", "\u0915\u093F", 1, 1},
        // A prefix takes the following character into its cluster, ASCII too.
        TextCase{"PrependBeforeAscii", "\u0600ab", 2, 2},
        // The first code point with any width decides: here the second one.
        TextCase{"ZeroWidthPrependThenWide", "\u070F\u65E5", 2, 2},
        TextCase{"ZeroWidthPrependThenAscii", "\u070Fa", 1, 1},
        TextCase{"ZwjAttachesToAscii", "a\u200Db", 2, 2},
        TextCase{"EmojiZwjSequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2, 2},
        TextCase{"EmojiWithSelectorAndSkinTone", "\u2764\uFE0F\U0001F44D\U0001F3FD", 3, 3},
        TextCase{"RegionalIndicatorPairs", "\U0001F1EF\U0001F1F5\U0001F1EF", 2, 2},
        // ESC[m is no colour sequence: ESC counts 0, "[" and "m" one each.
        TextCase{"BareEscBracketM", "\x1b[mA", 3, 3},
        // Invalid UTF-8: each byte outside a well-formed sequence is one U+FFFD.
        TextCase{"InvalidByte", "\xFF", 1, 2},
        TextCase{"StrayContinuation",
                 "a\x80"
                 "b",
                 3, 4},
        TextCase{"OverlongSlash", "\xC0\xAF", 2, 4},
        TextCase{"OverlongThreeBytes", "\xE0\x80\xAF", 3, 6},
        TextCase{"EncodedSurrogate", "\xED\xA0\x80", 3, 6},
        TextCase{"BeyondUnicode", "\xF4\x90\x80\x80", 4, 8},
        TextCase{"TruncatedBeforeAscii",
                 "\xE6\x97"
                 "a",
                 3, 5},
        TextCase{"TruncatedAtEnd", "\xF0\x9F\x98", 3, 6},
        TextCase{"ValidFourByte", "\xF0\x9F\x98\x80", 2, 2},
        TextCase{"ReplacementsAreSeparateClusters", "\xFF\xFE\xFD", 3, 6}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

struct VisibleCase {
    const char* name;
    std::string line;
    std::int64_t width;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const VisibleCase& testCase, std::ostream* out) { *out << testCase.name; }

class VisibleWidthTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleWidthTest, MeasuresWithoutColourSequences) {
    const VisibleCase& c = GetParam();
    EXPECT_EQ(visibleWidth(c.line, false), c.width);
    // Ties the direct measure to its definition: skipping the sequences must give the same width
    // as removing them first, including where the removal joins characters.
    EXPECT_EQ(visibleWidth(c.line, false), DisplayWidth(stripSgr(c.line), false));
}

// What stripSgr leaves in place is measured as text, with ESC counting 0. ESC[2Kab therefore has
// five columns: "[", "2", "K", "a" and "b". In MultiByteCutBySequence the bytes E6 97 and A5 meet
// once the sequence is gone and decode to U+65E5, two columns wide.
INSTANTIATE_TEST_SUITE_P(
    Lines, VisibleWidthTest,
    ::testing::Values(VisibleCase{"Plain", "abc", 3},
                      VisibleCase{"Wrapped", "\x1b[94m\x1b[94mabc\x1b[0m\x1b[0m", 3},
                      VisibleCase{"WrappedWide", "\x1b[30;42m\u65E5\u672C\x1b[0m", 4},
                      VisibleCase{"QuestionMarkParameter", "\x1b[?25mx", 1},
                      VisibleCase{"BareEscBracketM", "\x1b[mAB", 4},
                      VisibleCase{"OtherControlSequence", "\x1b[2Kab", 5},
                      VisibleCase{"UnfinishedSequence", "a\x1b[31", 4},
                      // Removing the sequence joins what stood on either side of it.
                      VisibleCase{"MarkAfterSequence", "e\x1b[31m\u0301", 1},
                      VisibleCase{"CrLfAcrossSequence", "a\r\x1b[0m\nb", 2},
                      VisibleCase{"MultiByteCutBySequence", "\xE6\x97\x1b[31m\xA5", 2}),
    [](const ::testing::TestParamInfo<VisibleCase>& param) {
        return std::string(param.param.name);
    });

// A plain reference: decode byte by byte, cut with graphemeBoundaries, and take
// the first nonzero CodePointWidth of each cluster.
std::int64_t referenceWidth(std::string_view text, bool ea) {
    std::u32string cps;
    for (std::size_t i = 0; i < text.size();) {
        // Goes through unsigned char because plain char may be signed, and then bytes from 0x80 up
        // would compare as negative.
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        // Tests the index before reading, so a sequence cut off at the end of the text fails here
        // instead of reading past it.
        const auto cont = [&](std::size_t k) { return k < text.size() && (b(k) & 0xC0) == 0x80; };
        const unsigned b0 = b(i);
        // The default for whatever the branches below do not accept: one U+FFFD for one byte. The
        // bytes after a bad lead byte are then looked at afresh, so E6 97 before an a gives two
        // replacements and the a.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(i + 1)) {
            // Lead bytes C0 and C1 are kept out by the condition above, since they could only
            // encode values below 0x80. For C2 B7 this gives 0x80 | 0x37 = 0xB7.
            cp = ((b0 & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(i + 1) && cont(i + 2)) {
            const char32_t v =
                ((b0 & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
            // Refuses overlong forms and surrogates. E6 97 A5 gives 0x6000 + 0x5C0 + 0x25 = 0x65E5
            // and passes; ED A0 80 gives 0xD800, so it stays three separate replacements.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = 3;
            }
        } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            const char32_t v = ((b0 & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) |
                               ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
            // Refuses overlong forms and values past Unicode: F4 90 80 80 gives 0x110000 and
            // becomes four replacements, while F0 9F 98 80 gives 0x1F600.
            if (v >= 0x10000 && v <= 0x10FFFF) {
                cp = v;
                len = 4;
            }
        }
        cps.push_back(cp);
        i += len;
    }
    std::vector<std::size_t> starts = graphemeBoundaries(cps);
    // The end of the text closes the last cluster, so that each cluster runs from starts[k] to
    // starts[k + 1]. An empty text adds nothing to the total.
    starts.push_back(cps.size());
    std::int64_t total = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) {
            const int w = CodePointWidth(cps[i], ea);
            // The first code point with a width speaks for its whole cluster, hence the break.
            // U+070F followed by U+65E5 counts 0, then 2, so the cluster is 2 wide. A cluster
            // without any such code point adds nothing.
            if (w != 0) {
                total += w;
                break;
            }
        }
    }
    return total;
}

// Random texts made of pieces that stress the fast paths and the joins between them.
TEST(DisplayWidth, AgreesWithPlainReferenceOnRandomTexts) {
    // The unfinished pieces matter as much as the whole ones, because neighbours can complete
    // them: "\xE6\x97" followed by "\x80" becomes one valid wide character, and followed by an a
    // it becomes two replacements and a letter.
    const std::vector<std::string> pieces = {"a",
                                             "Hello world ",
                                             "0123456789abcdef!",
                                             "\r",
                                             "\n",
                                             "\t",
                                             "\x7f",
                                             "\u0301",
                                             "\u200D",
                                             "\uFE0F",
                                             "\u093F",
                                             "\u0600",
                                             "\u070F",
                                             "\u65E5",
                                             "\u2588",
                                             "\u00B7",
                                             "\U0001F468",
                                             "\U0001F3FD",
                                             "\U0001F1EF",
                                             "\u1100",
                                             "\u1161",
                                             "\u11A8",
                                             "\uAC00",
                                             "\xFF",
                                             "\x80",
                                             "\xE6\x97",
                                             "\xF0\x9F",
                                             "\xED\xA0\x80",
                                             "\x1b[31m",
                                             "\x1b[0m",
                                             "\x1b[m",
                                             "\x1b[",
                                             "\x1b[?1;2m"};
    // The fixed seed makes a failure repeatable with the same standard library; another library's
    // distributions may pick other texts from the same numbers.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Zero is included, so empty texts can occur too.
    std::uniform_int_distribution<int> count(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
        for (const bool ea : {false, true}) {
            // ASSERT ends the test at the first text that differs, and PrintToString shows its
            // control and invalid bytes as escapes.
            ASSERT_EQ(DisplayWidth(text, ea), referenceWidth(text, ea))
                << ::testing::PrintToString(text);
            // Compared with stripping first, not with referenceWidth, which knows nothing of
            // colour sequences and would count their characters.
            ASSERT_EQ(visibleWidth(text, ea), DisplayWidth(stripSgr(text), ea))
                << ::testing::PrintToString(text);
        }
    }
}

}  // namespace
}  // namespace qvaro
