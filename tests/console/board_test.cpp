#include "console/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"

namespace qvaro {
namespace {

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
    board.outputs[0] = renderSectionHeader("Main", 1);
    board.outputs[1] = renderSectionHeader("Sequencer", 2);
    for (int i = 0; i < 3; ++i) {
        board.outputs[static_cast<std::size_t>(2 + i)] =
            renderSectionHeader("User  " + std::to_string(i + 1), 3 + i);
    }
}

std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find('\n', start);
        rows.push_back(
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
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
    printMessage(board, "first line\n", 0, area);

    const std::string text = board.getAllSectionOutputString();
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
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[1], "# \x1b[1;33m\x1b[1;33mMain\x1b[0m");
    EXPECT_EQ(rows[2], "\x1b[1;33m\x1b[0m\x1b[0m");
    EXPECT_EQ(rows[13], "##### \x1b[1;33m\x1b[1;33mUser  3\x1b[0m");
}

TEST(SectionBoard, LinesStayInTheirSectionsWhateverTheOrderOfArrival) {
    const ColourGuard colour(false);
    SectionBoard board;
    putHeaders(board);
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
    ASSERT_EQ(terminal.drawings.size(), 6u);
    EXPECT_EQ(terminal.drawings[4].pieces, terminal.drawings[3].pieces);
    EXPECT_EQ(terminal.drawings[4].eraseRows, 20);
    // Each drawing shows the board as it stood right after its line was appended.
    EXPECT_EQ(terminal.drawings[5].pieces, rowsOf(board.getAllSectionOutputString()));
}

TEST(SectionBoard, TheRowsOfADrawingAreTheBoardTextSplitAtEveryLineFeed) {
    SectionBoard board;
    // Sections that do not end with a line feed join their neighbour's row.
    const std::vector<std::pair<int, std::string>> appends{
        {0, "\n# Main\n\n"}, {2, "no line end"}, {3, "x\n"},  {1, ""},   {4, "\n\n"},
        {2, " joined\n"},    {0, "a\nb\n"},      {4, "tail"}, {1, "s\n"}};
    for (const auto& [num, text] : appends) {
        board.outputs[static_cast<std::size_t>(num)] += text;
        board.buildDrawing();
        std::vector<std::string> rows(board.drawingRows.begin(), board.drawingRows.end());
        EXPECT_EQ(rows, rowsOf(board.getAllSectionOutputString())) << num << " " << text;
    }
    // A section set afresh (shorter than before) is indexed afresh.
    board.outputs[0] = "\nX\n";
    board.buildDrawing();
    std::vector<std::string> rows(board.drawingRows.begin(), board.drawingRows.end());
    EXPECT_EQ(rows, rowsOf(board.getAllSectionOutputString()));
}

}  // namespace
}  // namespace qvaro
