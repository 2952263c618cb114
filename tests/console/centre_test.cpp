/*
 * Checks how a block of text is centred. centreForWidth measures the widest line, puts half the
 * spare columns before every line of the block, and ends the result with a line feed. CentredText
 * does the same for a terminal whose width it looks up at each print, and ConsoleWidth supplies 80
 * where no usable width is known. Measuring depends on the process-wide eastAsianMode, so the
 * CentreTest fixture switches it off and puts it back.
 */
#include "console/centre.h"

#include <gtest/gtest.h>

#include <string>

#include "console/terminal.h"
#include "console/width.h"

namespace qvaro {
namespace {

// A console whose window width the test sets and changes at will; or, with
// `console` false, a file or a pipe.
class ResizableTerminal final : public Terminal {
public:
    explicit ResizableTerminal(int initialColumns) : columns(initialColumns) {}
    // Public so that a test can resize the window between two prints; the counters below show how
    // often the width was asked and how many writes were made.
    int columns;
    bool console = true;
    int widthQueries = 0;
    std::string written;
    int writes = 0;

    void write(std::string_view bytes) override {
        written.append(bytes);
        ++writes;
    }
    int windowColumns() override {
        ++widthQueries;
        return columns;
    }
    bool isConsole() override { return console; }
    int reachableRows() override { return 0; }
    void drawRows(int, std::span<const std::string_view>) override {}
};

// Measures with East Asian mode off for the test and restores it afterwards.
class CentreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode is shared by the whole process, so one test's change would alter the widths
        // measured in later ones if it were not put back.
        saved_ = eastAsianMode;
        eastAsianMode = false;
    }
    void TearDown() override { eastAsianMode = saved_; }

private:
    bool saved_ = false;
};

std::string spaces(std::size_t n) { return std::string(n, ' '); }

struct MarginCase {
    int console;
    std::size_t blockWidth;
    std::size_t margin;
};

class CentreMarginTest : public ::testing::TestWithParam<MarginCase> {};

TEST_P(CentreMarginTest, MarginIsHalfTheSpareColumnsTruncated) {
    const MarginCase& c = GetParam();
    const std::string line(c.blockWidth, 'x');
    // The margin is (console - width) / 2 in whole numbers: 80 - 49 = 31 gives 15, and a single
    // spare column gives 0. The closing line feed is there even when the margin is 0.
    EXPECT_EQ(centreForWidth(line, c.console), spaces(c.margin) + line + "\n");
}

INSTANTIATE_TEST_SUITE_P(Widths, CentreMarginTest,
                         ::testing::Values(MarginCase{80, 49, 15}, MarginCase{80, 11, 34},
                                           MarginCase{80, 16, 32}, MarginCase{80, 78, 1},
                                           MarginCase{80, 79, 0},  // one spare column: none
                                           MarginCase{80, 80, 0}, MarginCase{80, 0, 40},
                                           MarginCase{1, 0, 0}));

TEST_F(CentreTest, BlockSharesOneMarginSetByItsWidestLine) {
    // The widest line has 16 columns, so (80 - 16) / 2 = 32 goes before the short lines as well,
    // and the block keeps its left edge.
    EXPECT_EQ(centreForWidth("abc\nabcdefghijklmnop\nx", 80),
              spaces(32) + "abc\n" + spaces(32) + "abcdefghijklmnop\n" + spaces(32) + "x\n");
}

TEST_F(CentreTest, BlockWiderThanConsoleIsLeftUnchanged) {
    // One line of 100 columns leaves no spare room, so the short "ab" gets no margin either.
    const std::string wide(100, 'w');
    EXPECT_EQ(centreForWidth("ab\n" + wide, 80), "ab\n" + wide + "\n");
}

TEST_F(CentreTest, TrailingLineFeedGivesALineOfOnlyTheMargin) {
    // The text counts as two lines, the second one empty. That line gets the margin (80 - 11) / 2
    // = 34 and a line feed of its own.
    EXPECT_EQ(centreForWidth("abcdefghijk\n", 80),
              spaces(34) + "abcdefghijk\n" + spaces(34) + "\n");
}

TEST_F(CentreTest, EmptyTextIsHalfTheConsoleInSpaces) {
    // An empty text is one line of width 0, so all columns are spare; 81 / 2 is cut to 40.
    EXPECT_EQ(centreForWidth("", 80), spaces(40) + "\n");
    EXPECT_EQ(centreForWidth("", 81), spaces(40) + "\n");
}

TEST_F(CentreTest, CarriageReturnStaysInsideItsLine) {
    // The carriage return neither splits the line nor takes a column: the width is 4, and (10 - 4)
    // / 2 = 3.
    EXPECT_EQ(centreForWidth("ab\rcd", 10), spaces(3) + "ab\rcd\n");
}

TEST_F(CentreTest, ColouredLinesMeasureLikePlainOnes) {
    // The plain text is 22 columns wide and (80 - 22) / 2 = 29. Counting the bytes of the colour
    // sequences would make the margin smaller.
    const std::string plain = "Q-VARO message preview";
    const std::string coloured = "\x1b[94m\x1b[94m" + plain + "\x1b[0m\x1b[0m";
    EXPECT_EQ(centreForWidth(coloured, 80), spaces(29) + coloured + "\n");
    EXPECT_EQ(centreForWidth(coloured + "\nab", 80),
              spaces(29) + coloured + "\n" + spaces(29) + "ab\n");
}

TEST_F(CentreTest, WideCharactersCountTwoColumns) {
    // 日本語 is six columns wide: (20 - 6) / 2 = 7.
    EXPECT_EQ(centreForWidth("\u65E5\u672C\u8A9E", 20), spaces(7) + "\u65E5\u672C\u8A9E\n");
}

TEST_F(CentreTest, BannerRowIsWiderInEastAsianMode) {
    const std::string row = "\u2588\u2588    \u2588\u2588 ";
    EXPECT_EQ(centreForWidth(row, 21), spaces(6) + row + "\n");  // 9 columns
    // The row has four block characters and five spaces. In this mode a block takes two columns,
    // so the width grows from 9 to 13 and the margin drops from (21 - 9) / 2 = 6 to (21 - 13) / 2
    // = 4.
    eastAsianMode = true;
    EXPECT_EQ(centreForWidth(row, 21), spaces(4) + row + "\n");  // 13 columns
}

TEST_F(CentreTest, PrintWritesTheCentredTextOnceWithNothingAdded) {
    ResizableTerminal out(80);
    CentredText(out).print("abcdefghijk");
    EXPECT_EQ(out.written, spaces(34) + "abcdefghijk\n");
    EXPECT_EQ(out.writes, 1);
}

TEST_F(CentreTest, ResizedWindowTakesEffectAtTheNextPrint) {
    ResizableTerminal out(80);
    const CentredText centred(out);
    centred.print("abcdefghijk");
    // The same CentredText object is used again, so the new margin (41 - 11) / 2 = 15 shows that
    // it keeps no width from the first print. Two prints make two queries.
    out.columns = 41;
    centred.print("abcdefghijk");
    EXPECT_EQ(out.written, spaces(34) + "abcdefghijk\n" + spaces(15) + "abcdefghijk\n");
    EXPECT_EQ(out.widthQueries, 2);
}

TEST_F(CentreTest, WithoutAConsoleTheWidthIsEightyAndNeverAsked) {
    ResizableTerminal out(41);
    out.console = false;
    const CentredText centred(out);
    for (int i = 0; i < 1000; ++i) centred.print("abcdefghijk");
    EXPECT_EQ(out.widthQueries, 0);
    // The first line is 34 spaces, 11 letters and a line feed, 46 bytes. The terminal's own 41
    // columns would have given a margin of 15.
    EXPECT_EQ(out.written.substr(0, 46), spaces(34) + "abcdefghijk\n");
    EXPECT_EQ(ConsoleWidth(out), 80);
}

TEST_F(CentreTest, PrintFormatFormatsThenCentres) {
    ResizableTerminal out(30);
    // The margin must be measured on the finished text. The pattern itself has 13 columns and
    // would give (30 - 13) / 2 = 8 where 7 is right.
    CentredText(out).printFormat("%s after %v s", {"image", 3});
    EXPECT_EQ(out.written, spaces(7) + "image after 3 s\n");  // (30 - 15) / 2
}

TEST_F(CentreTest, ConsoleThatCannotBeAskedCountsAsEightyColumns) {
    ResizableTerminal out(0);
    // Zero and negative answers both fall back to 80, while 1 is the smallest width taken as it
    // is.
    EXPECT_EQ(ConsoleWidth(out), 80);
    out.columns = -5;
    EXPECT_EQ(ConsoleWidth(out), 80);
    out.columns = 1;
    EXPECT_EQ(ConsoleWidth(out), 1);
    out.columns = 0;
    CentredText(out).print("abcdefghijk");
    EXPECT_EQ(out.written, spaces(34) + "abcdefghijk\n");
}

}  // namespace
}  // namespace qvaro
