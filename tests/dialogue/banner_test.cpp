/*
 * Checks the banner from the stored glyphs up to the centred title printed with the introduction.
 * The expected title is built here from a literal table: rowsOf splits stored or rendered text
 * into rows, and titleLines pads and colours the table's rows for comparison with the rendered and
 * printed output. The boolean given to the width and rendering calls selects East Asian mode, in
 * which a block character takes two columns instead of one. Rendered text also depends on the
 * colour setting, so a ColourGuard must be in scope before a banner is drawn.
 */
#include "dialogue/banner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../console/colour_guard.h"
#include "console/width.h"
#include "dialogue/banner_font.h"
#include "dialogue/introduction.h"
#include "fakes.h"

namespace qvaro {

// Test listings show the glyph's key rather than its bytes.
void PrintTo(const BannerGlyph& glyph, std::ostream* out) { *out << glyph.key; }

namespace {

// The six glyphs of the title, row by row, exactly as the font must store them.
const std::vector<std::vector<std::string>> TitleGlyphs = {
    {" ██████  ", "██    ██ ", "██    ██ ", "██ ▄▄ ██ ", " ██████  ", "    ▀▀   "},
    {"      ", "      ", "█████ ", "      ", "      ", "     "},
    {"██    ██ ", "██    ██ ", "██    ██ ", " ██  ██  ", "  ████   "},
    {" █████  ", "██   ██ ", "███████ ", "██   ██ ", "██   ██ "},
    {"██████  ", "██   ██ ", "██████  ", "██   ██ ", "██   ██"},
    {" ██████  ", "██    ██ ", "██    ██ ", "██    ██ ", " ██████  "},
};
// Columns of the widest row of each glyph; shorter rows are padded to it. R counts 8 although its
// last row has only 7. The sum, 49, is the width of the whole title.
const int TitleWidths[] = {9, 6, 9, 8, 8, 9};

std::vector<std::string> rowsOf(std::string_view glyph) {
    // Text after the last line feed counts as a row even when empty, so "a\n" gives "a" and "". A
    // rendered banner of six lines therefore gives seven rows.
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = glyph.find('\n', start);
        rows.emplace_back(glyph.substr(start, lf == std::string_view::npos ? lf : lf - start));
        if (lf == std::string_view::npos) return rows;
        start = lf + 1;
    }
}

// The title lines built from the table above: every row filled to its glyph's
// width and wrapped in bright blue when colour is on.
std::vector<std::string> titleLines(bool colour) {
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < 6; ++row) {
        std::string line;
        for (std::size_t g = 0; g < 6; ++g) {
            // A glyph of five rows has nothing in the sixth; its empty piece is then padded to
            // full width, which keeps the letters to its right in their columns.
            std::string piece = row < TitleGlyphs[g].size() ? TitleGlyphs[g][row] : "";
            piece.append(static_cast<std::size_t>(TitleWidths[g] - DisplayWidth(piece, false)),
                         ' ');
            // The padding is already in the piece, so the blanks lie inside the coloured stretch
            // and the escape bytes never enter the width calculation. Both the start and the reset
            // code are expected twice around a letter.
            line += colour ? "\x1b[94m\x1b[94m" + piece + "\x1b[0m\x1b[0m" : piece;
        }
        lines.push_back(line);
    }
    return lines;
}

const std::string TitleKeys = "Q-VARO";

TEST(BannerFont, TitleGlyphsAsStored) {
    for (std::size_t g = 0; g < 6; ++g) {
        // Cutting out one byte works because the title's keys are ASCII; the degree sign, also a
        // key of the font, takes two bytes.
        const auto glyph = bannerGlyph(TitleKeys.substr(g, 1));
        ASSERT_TRUE(glyph.has_value());
        EXPECT_EQ(rowsOf(*glyph), TitleGlyphs[g]) << TitleKeys[g];
        EXPECT_EQ(glyphWidth(*glyph, false), TitleWidths[g]);
    }
}

TEST(BannerFont, TitleGlyphWidthsInEastAsianMode) {
    // Q's widest row has 6 blocks and 3 blanks, so 6 * 2 + 3 = 15; V has 4 blocks and 5 blanks in
    // a row, so 13.
    const int wide[] = {15, 11, 13, 15, 14, 15};
    for (std::size_t g = 0; g < 6; ++g) {
        EXPECT_EQ(glyphWidth(*bannerGlyph(TitleKeys.substr(g, 1)), true), wide[g]) << TitleKeys[g];
    }
}

TEST(BannerFont, HoldsExactlyTheEightyTwoKeys) {
    // 26 small letters, 26 capitals, 10 digits and 20 other characters make 82.
    std::set<std::string> expected;
    for (char c = 'a'; c <= 'z'; ++c) expected.insert(std::string(1, c));
    for (char c = 'A'; c <= 'Z'; ++c) expected.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) expected.insert(std::string(1, c));
    for (const char* key : {" ", "!", "$", "%", "/", "(", ")", "?", "[", "]",
                            ".", ",", "-", "<", ">", "*", "#", "_", ":", "\u00B0"}) {
        expected.insert(key);
    }
    std::set<std::string> keys;
    for (const auto& entry : BannerFont) keys.insert(std::string(entry.key));
    EXPECT_EQ(keys.size(), BannerFont.size());  // no key twice
    EXPECT_EQ(keys, expected);
    // The middle dot is drawn inside the "$" glyph but is no key itself.
    EXPECT_FALSE(bannerGlyph("\u00B7").has_value());
    // The whole key must match, so two letters do not find the glyph of the first.
    EXPECT_FALSE(bannerGlyph("AB").has_value());
    EXPECT_FALSE(bannerGlyph("").has_value());
}

class EveryGlyph : public testing::TestWithParam<BannerGlyph> {};

TEST_P(EveryGlyph, IsDrawnInTheFontsManner) {
    const BannerGlyph entry = GetParam();
    const std::vector<std::string> rows = rowsOf(entry.glyph);

    // The blank holds no block character and would fail the count at the end, so it is checked
    // here and left.
    if (entry.key == " ") {
        EXPECT_EQ(entry.glyph, "    ");
        return;
    }
    // "-" counts as tall although its sixth row is blank: the row is stored, so it is counted.
    const bool tall = entry.key == "q" || entry.key == "Q" || entry.key == "$" || entry.key == "-";
    EXPECT_EQ(rows.size(), tall ? 6u : 5u);

    // Rows of blanks and block characters only; "$" has exactly one middle dot.
    int dots = 0;
    int blocks = 0;
    for (const std::string& row : rows) {
        // The index moves by the UTF-8 length of the character matched, one byte for a blank,
        // three for a block and two for the dot, so the next comparison starts on a character
        // boundary.
        for (std::size_t i = 0; i < row.size();) {
            const std::string_view rest(row.data() + i, row.size() - i);
            if (rest.starts_with(" ")) {
                i += 1;
            } else if (rest.starts_with("\u2588") || rest.starts_with("\u2584") ||
                       rest.starts_with("\u2580")) {
                ++blocks;
                i += 3;
            } else if (rest.starts_with("\u00B7")) {
                ++dots;
                i += 2;
            } else {
                // ADD_FAILURE does not stop the test, and the index has not moved, so without the
                // break this loop would never end.
                ADD_FAILURE() << "key " << entry.key << ": unexpected byte in row \"" << row
                              << "\"";
                break;
            }
        }
    }
    EXPECT_EQ(dots, entry.key == "$" ? 1 : 0);
    EXPECT_GT(blocks, 0);

    // The font draws capitals only.
    if (entry.key.size() == 1 && entry.key[0] >= 'a' && entry.key[0] <= 'z') {
        const char capital[] = {static_cast<char>(entry.key[0] - 'a' + 'A'), '\0'};
        EXPECT_EQ(entry.glyph, *bannerGlyph(capital));
    }
}

INSTANTIATE_TEST_SUITE_P(Font, EveryGlyph, testing::ValuesIn(BannerFont),
                         [](const testing::TestParamInfo<BannerGlyph>& testInfo) {
                             std::string name;
                             // Test names may not hold characters such as "$", so other bytes are
                             // written as numbers: "$" becomes x36 and the degree sign x194x176.
                             // The index keeps names apart whatever the key. The unsigned type
                             // keeps bytes above 127 within the range isalnum accepts.
                             for (const unsigned char c : testInfo.param.key) {
                                 if (std::isalnum(c)) {
                                     name += static_cast<char>(c);
                                 } else {
                                     name += "x" + std::to_string(c);
                                 }
                             }
                             return name + "_" + std::to_string(testInfo.index);
                         });

TEST(RenderBanner, TitleLinesWithAndWithoutColour) {
    for (const bool colour : {true, false}) {
        ColourGuard guard(colour);
        std::string expected;
        for (const std::string& line : titleLines(colour)) expected += line + "\n";
        EXPECT_EQ(renderBanner(lettersOf(BannerText, BannerStyle), false), expected);
    }
    ColourGuard off(false);
    const std::string banner = renderBanner(lettersOf("Q-VARO", BannerStyle), false);
    EXPECT_EQ(rowsOf(banner).back(), "");
    for (const std::string& line : titleLines(false)) EXPECT_EQ(DisplayWidth(line, false), 49);
    // Only Q reaches into the sixth row; the other five glyphs add 6 + 9 + 8 + 8 + 9 = 40 blanks
    // to its 9 columns.
    EXPECT_EQ(titleLines(false)[5],
              "    ▀▀   " + std::string(6, ' ') + std::string(9 + 8 + 8 + 9, ' '));
}

TEST(RenderBanner, EastAsianModeKeepsTheLettersAligned) {
    ColourGuard off(false);
    const std::string banner = renderBanner(lettersOf("Q-VARO", BannerStyle), true);
    const std::vector<std::string> lines = rowsOf(banner);
    // Six lines and the empty piece after the last line feed. This must hold before the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(DisplayWidth(lines[i], true), 83) << i;
    // The first row: "-" filled from 6 to 11 columns, A from 13 to 15; the others
    // are as wide as their glyphs already.
    EXPECT_EQ(lines[0], " ██████  " + std::string(11, ' ') + "██    ██ " + " █████  " + "  " +
                            "██████  " + " ██████  ");
}

TEST(RenderBanner, LowerCaseDrawsCapitalsAndUnknownCharactersAreDropped) {
    ColourGuard on(true);
    const std::string title = renderBanner(lettersOf("Q-VARO", BannerStyle), false);
    EXPECT_EQ(renderBanner(lettersOf("q-varo", BannerStyle), false), title);
    // No gap where a character without a glyph stood, invalid bytes included.
    EXPECT_EQ(renderBanner(lettersOf("Q~-\xffVA\u00E9RO\xe2\x82", BannerStyle), false), title);
    // With no drawable letter left, the result is a single line feed, the same as for an empty
    // list.
    EXPECT_EQ(renderBanner(lettersOf("~\u00E9\u20AC\xff", BannerStyle), false), "\n");
    EXPECT_EQ(renderBanner({}, false), "\n");
}

TEST(RenderBanner, EachLetterInItsOwnStyleAndTheTallestGlyphSetsTheHeight) {
    ColourGuard on(true);
    std::vector<Letter> letters = lettersOf("I", TextStyle{{SgrGreenText}});
    letters.push_back(Letter{"q", TextStyle{}});
    const std::string green = "\x1b[32m\x1b[32m";
    const std::string reset = "\x1b[0m\x1b[0m";
    EXPECT_EQ(renderBanner(letters, false),
              green + "██ " + reset + " ██████  \n" +  //
                  green + "██ " + reset + "██    ██ \n" + green + "██ " + reset + "██    ██ \n" +
                  green + "██ " + reset + "██ ▄▄ ██ \n" + green + "██ " + reset + " ██████  \n" +
                  green + "   " + reset + "    ▀▀   \n");
}

struct CentringCase {
    int columns;
    int margin;
};

TEST(BannerAndIntroduction, CentredBannerThenTheIntroduction) {
    // The margin is half the columns left beside the 49 of the title, rounded down and never
    // negative: (80 - 49) / 2 gives 15, (50 - 49) / 2 gives 0, and 20 columns also give 0.
    const CentringCase cases[] = {{80, 15}, {51, 1}, {50, 0}, {49, 0}, {20, 0}, {200, 75}};
    for (const bool colour : {true, false}) {
        ColourGuard guard(colour);
        for (const auto& c : cases) {
            // A new terminal for each case, so that written holds this case's output alone.
            FakeTerminal out(c.columns);
            printBannerAndIntroduction(out);
            const std::string margin(static_cast<std::size_t>(c.margin), ' ');
            std::string expected;
            for (const std::string& line : titleLines(colour)) expected += margin + line + "\n";
            // The empty line below the title carries the margin too, 15 blanks at 80 columns,
            // while the introduction after it starts at the left edge.
            expected += margin + "\n";
            expected += std::string(IntroductionText) + "\n\n";
            EXPECT_EQ(out.written, expected) << c.columns << " columns, colour " << colour;
        }
    }
}

}  // namespace
}  // namespace qvaro
