/*
 * Checks the exact bytes of section headers and the board that stacks the sections' texts into one
 * drawing. printMessage appends a text to one section and redraws the board through a LiveArea,
 * which must have been started, while a recording terminal keeps what was drawn. The expected rows
 * come from rowsOf, a plain split of the joined text, so the board's own row index is checked
 * against an independent result. Header bytes depend on the process-wide colour switch, so tests
 * that render headers set it first with a ColourGuard.
 */
#include "console/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"

namespace qvaro {
namespace {

// level is the number of # signs before the title, and expected is the whole rendered text
// including its line feeds.
struct HeaderCase {
    std::string title;
    int level;
    bool colour;
    std::string expected;
};

class SectionHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(SectionHeader, HasItsExactBytes) {
    const ColourGuard colour(GetParam().colour);
    EXPECT_EQ(renderSectionHeader(GetParam().title, GetParam().level), GetParam().expected);
}

// In the coloured cases the line feed after the title is styled too. The sequences close before it
// and open again after it, so the row under the title holds sequences and no visible text.
INSTANTIATE_TEST_SUITE_P(
    Headers, SectionHeader,
    testing::Values(HeaderCase{"Main", 1, false, "\n# Main\n\n"},
                    HeaderCase{"Main", 1, true,
                               "\n# \x1b[1;33m\x1b[1;33mMain\x1b[0m\n\x1b[1;33m\x1b[0m\x1b[0m\n"},
                    HeaderCase{"Sequencer", 2, false, "\n## Sequencer\n\n"},
                    HeaderCase{"User  3", 5, false, "\n##### User  3\n\n"},
                    HeaderCase{
                        "User  3", 5, true,
                        "\n##### \x1b[1;33m\x1b[1;33mUser  3\x1b[0m\n\x1b[1;33m\x1b[0m\x1b[0m\n"}));

// A board with the five headers in place, as a run has it before its first line.
void putHeaders(SectionBoard& board) {
    // The index in outputs is the section number that printMessage takes, and the header level is
    // one more. User 3 is therefore section 4 with level 5.
    board.outputs[0] = renderSectionHeader("Main", 1);
    board.outputs[1] = renderSectionHeader("Sequencer", 2);
    for (int i = 0; i < 3; ++i) {
        board.outputs[static_cast<std::size_t>(2 + i)] =
            renderSectionHeader("User  " + std::to_string(i + 1), 3 + i);
    }
}

// Splits at line feeds and keeps empty pieces, so a text with n line feeds gives n + 1 rows: "a\n"
// gives "a" and "", and an empty text gives one empty row. The result is never empty, which the
// tail checks below rely on.
std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find('\n', start);
        rows.push_back(
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
        // When the text ends with a line feed, start equals its length on the last round. substr
        // accepts that position and returns the empty last row.
        if (lf == std::string::npos) return rows;
        start = lf + 1;
    }
}

TEST(SectionBoard, OneLineInMainGivesTheSixteenRowLayout) {
    const ColourGuard colour(false);
    SectionBoard board;
    putHeaders(board);
    RecordingTerminal pipe;
    LiveArea area(pipe);
    area.start();
    // start() has already recorded a drawing, so the one made here is drawings[1].
    printMessage(board, "first line\n", 0, area);

    const std::string text = board.getAllSectionOutputString();
    // Five headers bring three line feeds apiece and the message brings one, 16 in all, which
    // makes 17 pieces.
    EXPECT_EQ(rowsOf(text),
              (std::vector<std::string>{"", "# Main", "", "first line", "", "## Sequencer", "", "",
                                        "### User  1", "", "", "#### User  2", "", "",
                                        "##### User  3", "", ""}));
    // The drawing is the whole board: sixteen rows and the empty piece after the last line break.
    ASSERT_EQ(pipe.drawings.size(), 2u);
    EXPECT_EQ(pipe.drawings[1].pieces, rowsOf(text));
    EXPECT_EQ(area.drawnRows(), 17);
}

TEST(SectionBoard, ColouredHeadersKeepTheirRowsAndEmptyRowsHoldOnlySequences) {
    const ColourGuard colour(true);
    SectionBoard board;
    putHeaders(board);
    const auto rows = rowsOf(board.getAllSectionOutputString());
    // Fifteen line feeds from five headers give 16 rows. A header takes three rows with its title
    // on the second, so the fifth title is at 4 * 3 + 1 = 13.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[1], "# \x1b[1;33m\x1b[1;33mMain\x1b[0m");
    EXPECT_EQ(rows[2], "\x1b[1;33m\x1b[0m\x1b[0m");
    EXPECT_EQ(rows[13], "##### \x1b[1;33m\x1b[1;33mUser  3\x1b[0m");
}

TEST(SectionBoard, LinesStayInTheirSectionsWhateverTheOrderOfArrival) {
    const ColourGuard colour(false);
    SectionBoard board;
    putHeaders(board);
    // 200 columns by 1000 rows is large enough that nothing wraps or is cut, so the recorded
    // pieces can be compared with the full board text.
    RecordingTerminal terminal(200, 1000);
    LiveArea area(terminal);
    area.start();
    printMessage(board, "user 3 line\n", 4, area);
    printMessage(board, "sequencer line\n", 1, area);
    printMessage(board, "two\nrows\n", 2, area);
    printMessage(board, "", 3, area);  // the empty text still redraws
    printMessage(board, "main line\n", 0, area);

    EXPECT_EQ(board.getAllSectionOutputString(),
              "\n# Main\n\nmain line\n"
              "\n## Sequencer\n\nsequencer line\n"
              "\n### User  1\n\ntwo\nrows\n"
              "\n#### User  2\n\n"
              "\n##### User  3\n\nuser 3 line\n");
    // One drawing comes from start() and five from the messages, so drawings[4] belongs to the
    // empty text. It repeats the rows of drawings[3] and erases 20 of them: 15 header line feeds,
    // 4 from the three messages before it, and the last empty piece.
    ASSERT_EQ(terminal.drawings.size(), 6u);
    EXPECT_EQ(terminal.drawings[4].pieces, terminal.drawings[3].pieces);
    EXPECT_EQ(terminal.drawings[4].eraseRows, 20);
    // Each drawing shows the board as it stood right after its line was appended.
    EXPECT_EQ(terminal.drawings[5].pieces, rowsOf(board.getAllSectionOutputString()));
}

// Every tail the live area may ask for: none, a few, all, more than all.
void expectEveryTailMatches(BoardRows& rows, const std::string& text, const std::string& step) {
    const std::vector<std::string> all = rowsOf(text);
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next step.
    // The step text tells which append went wrong.
    ASSERT_EQ(rows.count(), all.size()) << step;
    // all.size() - 1 cannot wrap round, because rowsOf returns at least one row. A request for
    // more rows than exist must give all of them, hence the std::min below.
    for (const std::size_t wanted : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                     all.size() - 1, all.size(), all.size() + 5}) {
        const auto tail = rows.last(wanted);
        const std::size_t expected = std::min(wanted, all.size());
        const std::vector<std::string> got(tail.begin(), tail.end());
        EXPECT_EQ(got, std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(expected),
                                                all.end()))
            << step << ", last " << wanted;
    }
}

TEST(SectionBoard, TheRowsOfADrawingAreTheBoardTextSplitAtEveryLineFeed) {
    SectionBoard board;
    // An empty board still has one row, the empty one, just as a split of the empty text does.
    expectEveryTailMatches(board.drawingRows, "", "empty board");
    // Sections that do not end with a line feed join their neighbour's row;
    // empty sections lie between full ones.
    const std::vector<std::pair<int, std::string>> appends{
        {0, "\n# Main\n\n"}, {2, "no line end"}, {3, "x\n"},     {1, ""},     {4, "\n\n"},
        {2, " joined\n"},    {0, "a\nb\n"},      {10, "last\n"}, {4, "tail"}, {1, "s\n"},
        {4, "\n"},           {6, "no end"},      {0, "c"}};
    // The sections are changed directly, without printMessage, so drawingRows has to take in the
    // new text when it is next asked. For example, after the first three appends section 2 holds
    // "no line end" and section 3 holds "x\n", which together make the single row "no line endx".
    // Checking after every append shows that rows counted earlier are corrected when text is added
    // in front of them or joined to them.
    for (const auto& [num, text] : appends) {
        board.outputs[static_cast<std::size_t>(num)] += text;
        expectEveryTailMatches(board.drawingRows, board.getAllSectionOutputString(),
                               std::to_string(num) + " " + text);
    }
    // A section set afresh (shorter than before) is indexed afresh.
    board.outputs[0] = "\nX\n";
    expectEveryTailMatches(board.drawingRows, board.getAllSectionOutputString(), "replaced");
}

// The board hands the live area only the rows it can show; what reaches the
// terminal must be byte for byte what drawing the whole joined text gives, on
// every kind of output, through cut drawings, wrapped rows and the last one.
struct TwinCase {
    // The case holds a function that makes a terminal, not a terminal, because the test needs two
    // fresh and identical ones.
    const char* name;
    RecordingTerminal (*make)();
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

class SectionBoardDrawing : public testing::TestWithParam<TwinCase> {};

TEST_P(SectionBoardDrawing, WritesTheBytesOfTheWholeTextDrawn) {
    const ColourGuard colour(true);
    SectionBoard board;
    putHeaders(board);
    RecordingTerminal viaBoard = GetParam().make();
    RecordingTerminal viaText = GetParam().make();
    LiveArea boardArea(viaBoard);
    LiveArea textArea(viaText);
    boardArea.start();
    textArea.start();
    // The section goes round in fives and the number of = signs in sevens, so within 35 events
    // every section receives every width. The longest lines have 54 signs: "event 6" plus 54 is 61
    // columns, which takes three rows at 30 columns. With 60 lines the board also outgrows the
    // small windows, so cut drawings are covered.
    for (int event = 0; event < 60; ++event) {
        // Rows of every width: some wrap once or twice at 30 columns.
        const std::string line = "event " + std::to_string(event) +
                                 std::string(static_cast<std::size_t>(event % 7 * 9), '=') + "\n";
        printMessage(board, line, event % 5, boardArea);
        textArea.redraw(board.getAllSectionOutputString());
        // The recorded bytes pile up, so one difference would make all later comparisons fail too.
        // Stopping here names the first event that differs.
        ASSERT_EQ(viaBoard.bytes, viaText.bytes) << event;
        EXPECT_EQ(boardArea.drawnRows(), textArea.drawnRows()) << event;
        EXPECT_EQ(boardArea.physicalRows(), textArea.physicalRows()) << event;
        EXPECT_EQ(boardArea.truncated(), textArea.truncated()) << event;
    }
    // finish takes the row index on one side and the joined text on the other, and both must write
    // the same. Afterwards the area no longer counts as truncated, even on the terminal with a
    // single row.
    boardArea.finish(board.drawingRows);
    textArea.finish(board.getAllSectionOutputString());
    EXPECT_EQ(viaBoard.bytes, viaText.bytes);
    EXPECT_EQ(viaBoard.screen().everything(), viaText.screen().everything());
    EXPECT_EQ(boardArea.drawnRows(), textArea.drawnRows());
    EXPECT_FALSE(boardArea.truncated());
}

// The lambdas capture nothing, so they convert to the plain function pointer that TwinCase holds.
INSTANTIATE_TEST_SUITE_P(
    Outputs, SectionBoardDrawing,
    testing::Values(TwinCase{"Pipe", [] { return RecordingTerminal(); }},
                    TwinCase{"SmallTerminal", [] { return RecordingTerminal(30, 8); }},
                    TwinCase{"OneRowTerminal", [] { return RecordingTerminal(30, 1); }},
                    TwinCase{"TallTerminal", [] { return RecordingTerminal(30, 500); }},
                    TwinCase{"WindowsConsole",
                             [] { return RecordingTerminal::windowsConsole(30, 12, 20); }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qvaro
