#include "console/live_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/recording_terminal.h"

namespace qvaro {
namespace {

using Pieces = std::vector<std::string>;

constexpr std::string_view EraseOne = "\x1b[1A\x1b[2K";

std::string repeat(std::string_view s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out.append(s);
    return out;
}

// "row 1" LF ... "row k" LF: a board-like text whose last piece is empty.
std::string rowsText(int k, std::string_view prefix = "row ") {
    std::string text;
    for (int i = 1; i <= k; ++i) {
        text.append(prefix);
        text.append(std::to_string(i));
        text.push_back('\n');
    }
    return text;
}

TEST(LiveArea, RedrawErasesThePreviousRowsAndDrawsInTheirPlace) {
    RecordingTerminal terminal(80, 50);
    LiveArea area(terminal);
    EXPECT_EQ(area.drawnRows(), 0);

    area.redraw("A\nB\n");
    EXPECT_EQ(area.drawnRows(), 3);
    area.redraw("A\nB\nC\n");
    EXPECT_EQ(area.drawnRows(), 4);

    ASSERT_EQ(terminal.drawings.size(), 2u);
    EXPECT_EQ(terminal.drawings[0].eraseRows, 0);
    EXPECT_EQ(terminal.drawings[0].pieces, (Pieces{"A", "B", ""}));
    EXPECT_EQ(terminal.drawings[1].eraseRows, 3);
    EXPECT_EQ(terminal.drawings[1].pieces, (Pieces{"A", "B", "C", ""}));
    EXPECT_EQ(terminal.bytes, "A\r\nB\r\n\r\n" + repeat(EraseOne, 3) + "A\r\nB\r\nC\r\n\r\n");

    const auto& screen = terminal.screen().screen();
    EXPECT_EQ(screen[0], "A");
    EXPECT_EQ(screen[1], "B");
    EXPECT_EQ(screen[2], "C");
    EXPECT_EQ(screen[3], "");
    EXPECT_EQ(terminal.screen().cursorRow(), 4);
    EXPECT_EQ(terminal.screen().cursorColumn(), 0);
}

TEST(LiveArea, StartDrawsTheEmptyTextAsOneEmptyRow) {
    RecordingTerminal terminal(80, 50);
    LiveArea area(terminal);
    area.start();
    EXPECT_EQ(area.drawnRows(), 1);
    area.redraw("");
    EXPECT_EQ(area.drawnRows(), 1);
    area.redraw("X\n");

    ASSERT_EQ(terminal.drawings.size(), 3u);
    EXPECT_EQ(terminal.drawings[0].eraseRows, 0);
    EXPECT_EQ(terminal.drawings[0].pieces, Pieces{""});
    EXPECT_EQ(terminal.drawings[1].eraseRows, 1);
    EXPECT_EQ(terminal.drawings[2].eraseRows, 1);
    EXPECT_EQ(terminal.bytes,
              "\r\n" + std::string(EraseOne) + "\r\n" + std::string(EraseOne) + "X\r\n\r\n");
}

TEST(LiveArea, WithoutAConsoleEveryDrawingRunsItsRowsTogether) {
    RecordingTerminal pipe;
    LiveArea area(pipe);
    area.start();
    area.redraw("A\nB\n");
    area.redraw("A\nB\nC\n");
    area.finish("A\nB\nC\n");
    EXPECT_EQ(area.drawnRows(), 4);
    EXPECT_FALSE(area.truncated());
    EXPECT_EQ(pipe.bytes, "ABABC");
    ASSERT_EQ(pipe.drawings.size(), 3u);  // finish added nothing

    // Even a board far taller than any window is never cut without a console.
    area.redraw(rowsText(5000));
    EXPECT_EQ(pipe.drawings.back().pieces.size(), 5001u);
}

TEST(LiveArea, DrawingOnlyTheFinalTextWritesItOnceARowALine) {
    RecordingTerminal pipe;
    LiveArea area(pipe, AreaDrawing::FinalOnly);
    area.start();
    for (int rows = 1; rows <= 100; ++rows) area.redraw(rowsText(rows));
    EXPECT_EQ(pipe.bytes, "");
    area.finish("\n# Main\n\nA\nB\n");
    EXPECT_EQ(pipe.bytes, "\n# Main\n\nA\nB\n");
    EXPECT_TRUE(pipe.drawings.empty());

    // A text without a final line feed still ends its last row; on a console too.
    RecordingTerminal console(80, 24);
    LiveArea onConsole(console, AreaDrawing::FinalOnly);
    onConsole.start();
    onConsole.redraw("A\nB");
    onConsole.finish("A\nB");
    EXPECT_EQ(console.bytes, "A\nB\n");
}

// Rows that one piece occupies in a window 10 columns wide: the erase of the
// next drawing must count them all.
struct WrapCase {
    std::string piece;
    int rows;
};

class LiveAreaWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(LiveAreaWrap, TheNextEraseCountsEveryWrappedRow) {
    RecordingTerminal terminal(10, 100);
    LiveArea area(terminal);
    area.redraw("top\n" + GetParam().piece + "\n");
    EXPECT_EQ(area.drawnRows(), 3);
    EXPECT_EQ(area.physicalRows(), GetParam().rows + 2);
    area.redraw("x");
    EXPECT_EQ(terminal.drawings.back().eraseRows, GetParam().rows + 2);
}

INSTANTIATE_TEST_SUITE_P(Pieces, LiveAreaWrap,
                         testing::Values(WrapCase{"", 1}, WrapCase{"0123456789", 1},
                                         WrapCase{"0123456789a", 2},
                                         WrapCase{std::string(25, 'w'), 3},
                                         WrapCase{std::string(30, 'w'), 3},
                                         // Colour sequences take bytes but no columns.
                                         WrapCase{"\x1b[32m\x1b[32m12345678\x1b[0m\x1b[0m", 1},
                                         WrapCase{"\x1b[32m\x1b[32m12345678901\x1b[0m\x1b[0m", 2}));

TEST(LiveArea, WrappedRowsLeaveNoStaleRowsBehind) {
    RecordingTerminal terminal(12, 40);
    terminal.write("before\n");
    LiveArea area(terminal);
    area.start();
    std::string board;
    for (int i = 0; i < 6; ++i) {
        board += "line " + std::to_string(i) + " " +
                 std::string(static_cast<std::size_t>(i * 5), '=') + "\n";
        area.redraw(board);
    }
    // What the screen shows is the prefix and the last board, wrapped, nothing else.
    std::vector<std::string> expected{"before"};
    for (int i = 0; i < 6; ++i) {
        const std::string line =
            "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 5), '=');
        for (std::size_t at = 0; at < line.size(); at += 12)
            expected.push_back(line.substr(at, 12));
    }
    EXPECT_EQ(terminal.screen().everything(), expected);
}

TEST(LiveArea, ABoardTallerThanTheWindowShowsItsBottomRowsAndFinishWritesItOnce) {
    constexpr int Height = 6;
    RecordingTerminal terminal(40, Height);
    terminal.write("The visualization will start now...\n");
    LiveArea area(terminal);
    area.start();

    for (int k = 1; k <= 15; ++k) {
        area.redraw(rowsText(k));
        const bool fits = k + 2 <= Height;  // k rows, the empty last piece, the cursor row
        EXPECT_EQ(area.truncated(), !fits) << k;
        EXPECT_EQ(area.drawnRows(), k + 1);

        // The screen shows exactly the bottom of the board, nothing older.
        std::vector<std::string> visible;
        for (const auto& row : terminal.screen().screen()) {
            if (!row.empty()) visible.push_back(row);
        }
        std::vector<std::string> bottom;
        for (int i = fits ? 1 : k - (Height - 3); i <= k; ++i)
            bottom.push_back("row " + std::to_string(i));
        if (fits) bottom.insert(bottom.begin(), "The visualization will start now...");
        if (fits && k + 3 > Height) bottom.erase(bottom.begin());  // the prefix has scrolled off
        EXPECT_EQ(visible, bottom) << k;
        EXPECT_EQ(terminal.screen().cursorRow(), fits ? std::min(Height - 1, k + 2) : Height - 1);
    }
    // Once cut, every drawing erases the whole window.
    EXPECT_EQ(terminal.drawings.back().eraseRows, Height);
    EXPECT_EQ(terminal.drawings.back().pieces.size(), static_cast<std::size_t>(Height - 1));

    area.finish(rowsText(15));
    EXPECT_FALSE(area.truncated());
    EXPECT_EQ(terminal.drawings.back().eraseRows, Height);
    EXPECT_EQ(terminal.drawings.back().pieces.size(), 16u);

    // Screen and history hold the prefix and the complete board once, in order,
    // with the cursor on the row below it.
    std::vector<std::string> expected{"The visualization will start now..."};
    for (int i = 1; i <= 15; ++i) expected.push_back("row " + std::to_string(i));
    EXPECT_EQ(terminal.screen().everything(), expected);
    EXPECT_EQ(terminal.screen().cursorRow(), Height - 1);
    EXPECT_EQ(terminal.screen().screen()[Height - 2], "");

    // A second finish has nothing left to do.
    const std::size_t drawings = terminal.drawings.size();
    area.finish(rowsText(15));
    EXPECT_EQ(terminal.drawings.size(), drawings);
}

TEST(LiveArea, CuttingCountsWrappedRows) {
    RecordingTerminal terminal(10, 6);
    LiveArea area(terminal);
    area.start();
    // Pieces of two rows each: only two fit above the empty last piece in 5 rows.
    const std::string board = rowsText(4, std::string(12, '-'));
    area.redraw(board);
    EXPECT_TRUE(area.truncated());
    EXPECT_EQ(terminal.drawings.back().pieces,
              (Pieces{std::string(12, '-') + "3", std::string(12, '-') + "4", ""}));
    EXPECT_EQ(area.physicalRows(), 5);

    area.finish(board);
    std::vector<std::string> expected;
    for (int i = 1; i <= 4; ++i) {
        expected.push_back(std::string(10, '-'));
        expected.push_back("--" + std::to_string(i));
    }
    EXPECT_EQ(terminal.screen().everything(), expected);
}

TEST(LiveArea, FinishWritesNothingWhenTheLastDrawingWasWhole) {
    RecordingTerminal terminal(20, 6);
    LiveArea area(terminal);
    area.start();
    area.redraw(rowsText(10));
    EXPECT_TRUE(area.truncated());
    area.redraw(rowsText(3));  // fits again
    EXPECT_FALSE(area.truncated());
    const std::string bytes = terminal.bytes;
    area.finish(rowsText(3));
    EXPECT_EQ(terminal.bytes, bytes);
}

// Rows kept in a list, handing out their tails and noting the longest asked for.
class ListedRows final : public DrawingRows {
public:
    explicit ListedRows(const std::string& text) {
        std::size_t start = 0;
        for (std::size_t lf = text.find('\n'); lf != std::string::npos;
             lf = text.find('\n', start)) {
            rows.emplace_back(text.substr(start, lf - start));
            start = lf + 1;
        }
        rows.emplace_back(text.substr(start));
        views.assign(rows.begin(), rows.end());
    }
    std::size_t count() override { return views.size(); }
    std::span<const std::string_view> last(std::size_t wanted) override {
        longestAsked = std::max(longestAsked, wanted);
        wanted = std::min(wanted, views.size());
        return std::span<const std::string_view>(views).last(wanted);
    }

    std::vector<std::string> rows;
    std::vector<std::string_view> views;
    std::size_t longestAsked = 0;
};

// Handed over rows, only the bottom ones that a console can show are asked
// for; the drawing, its counts and the last full one are those of the text.
TEST(LiveArea, HandedOverRowsAreAskedForOnlyAsFarAsTheScreenReaches) {
    struct Case {
        int columns;
        int rows;  // 0: a pipe
        std::size_t longestAsked;
    };
    const std::string text = rowsText(300, std::string(15, '-'));  // each row wraps at 10 columns
    for (const Case c :
         {Case{10, 6, 5}, Case{40, 6, 5}, Case{40, 1, 0}, Case{40, 1000, 301}, Case{0, 0, 301}}) {
        RecordingTerminal viaRows =
            c.rows > 0 ? RecordingTerminal(c.columns, c.rows) : RecordingTerminal();
        RecordingTerminal viaText =
            c.rows > 0 ? RecordingTerminal(c.columns, c.rows) : RecordingTerminal();
        LiveArea rowsArea(viaRows);
        LiveArea textArea(viaText);
        ListedRows rows(text);
        rowsArea.redraw(rows);
        rowsArea.redraw(rows);
        textArea.redraw(text);
        textArea.redraw(text);
        EXPECT_EQ(rows.longestAsked, c.longestAsked) << c.rows;
        EXPECT_EQ(viaRows.bytes, viaText.bytes) << c.rows;
        EXPECT_EQ(rowsArea.drawnRows(), 301) << c.rows;
        EXPECT_EQ(rowsArea.physicalRows(), textArea.physicalRows()) << c.rows;
        EXPECT_EQ(rowsArea.truncated(), textArea.truncated()) << c.rows;

        rowsArea.finish(rows);
        textArea.finish(text);
        EXPECT_EQ(viaRows.bytes, viaText.bytes) << c.rows;
        EXPECT_FALSE(rowsArea.truncated());
    }
}

TEST(LiveArea, AResizeTakesEffectAtTheNextDrawing) {
    RecordingTerminal terminal(40, 50);
    LiveArea area(terminal);
    const std::string wide(30, 'w');
    area.redraw(wide + "\n");
    EXPECT_EQ(area.physicalRows(), 2);
    terminal.resize(10, 50);
    area.redraw(wide + "\n");
    EXPECT_EQ(terminal.drawings.back().eraseRows, 2);
    EXPECT_EQ(area.physicalRows(), 4);
    terminal.resize(10, 4);
    area.redraw(wide + "\n");
    EXPECT_EQ(terminal.drawings.back().eraseRows, 4);
    EXPECT_TRUE(area.truncated());
    EXPECT_EQ(terminal.drawings.back().pieces, Pieces{""});
    terminal.resize(40, 9);
    area.redraw(wide + "\n");
    EXPECT_EQ(terminal.drawings.back().eraseRows, 9);  // the whole window, as it is now
    EXPECT_FALSE(area.truncated());
}

// Rows as wide as the console, and one column narrower, on both kinds of
// console: a terminal (pending wrap, then CR LF) and the Windows console, which
// moves the cursor to the next row as soon as the last column is written. Each
// redraw must stand exactly where the first one did, below the start line, with
// no stale or blank rows, however many times the board is redrawn; the cursor
// stays right below it. On the Windows console the buffer may be wider than the
// window: rows wrap, and are counted, at the buffer's width.
struct ExactWidthCase {
    const char* name;
    bool windows;
    int bufferColumns;
    int windowColumns;
    int pieceWidth;  // of the wide board row
};

void PrintTo(const ExactWidthCase& c, std::ostream* out) { *out << c.name; }

class LiveAreaExactWidth : public testing::TestWithParam<ExactWidthCase> {};

TEST_P(LiveAreaExactWidth, RedrawsStayBelowTheStartLineWithNothingStale) {
    const ExactWidthCase& c = GetParam();
    constexpr int Height = 30;
    RecordingTerminal terminal =
        c.windows ? RecordingTerminal::windowsConsole(c.bufferColumns, Height, c.windowColumns)
                  : RecordingTerminal(c.bufferColumns, Height);
    terminal.write("start line\n");
    LiveArea area(terminal);
    area.start();

    const std::string wide(static_cast<std::size_t>(c.pieceWidth), 'm');
    std::string board = "# Main\n" + wide + "\n\n# Sequencer\n";
    for (int event = 0; event < 6; ++event) {
        board += "event " + std::to_string(event) + "\n";
        area.redraw(board);
    }

    std::vector<std::string> expected{"start line", "# Main"};
    for (std::size_t at = 0; at < wide.size(); at += static_cast<std::size_t>(c.bufferColumns))
        expected.push_back(wide.substr(at, static_cast<std::size_t>(c.bufferColumns)));
    expected.push_back("");
    expected.push_back("# Sequencer");
    for (int event = 0; event < 6; ++event) expected.push_back("event " + std::to_string(event));
    EXPECT_EQ(terminal.screen().everything(), expected);
    // The empty last piece takes the row below the board; the cursor is on the next.
    EXPECT_EQ(terminal.screen().cursorRow(), static_cast<int>(expected.size()) + 1);
    EXPECT_EQ(terminal.screen().cursorColumn(), 0);
    EXPECT_EQ(area.physicalRows(), static_cast<int>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, LiveAreaExactWidth,
    testing::Values(ExactWidthCase{"TerminalExactWidth", false, 100, 100, 100},
                    ExactWidthCase{"TerminalOneNarrower", false, 100, 100, 99},
                    ExactWidthCase{"TerminalTwiceTheWidth", false, 100, 100, 200},
                    ExactWidthCase{"WindowsExactWidth", true, 100, 100, 100},
                    ExactWidthCase{"WindowsOneNarrower", true, 100, 100, 99},
                    ExactWidthCase{"WindowsOneWider", true, 100, 100, 101},
                    ExactWidthCase{"WindowsTwiceTheWidth", true, 100, 100, 200},
                    // A window narrower than its buffer: the buffer's width counts.
                    ExactWidthCase{"WindowsBufferWiderThanWindow", true, 100, 60, 100},
                    ExactWidthCase{"WindowsBufferWiderOneNarrower", true, 100, 60, 99}),
    [](const auto& param) { return std::string(param.param.name); });

// The Windows console at the bottom of its buffer: a row as wide as the
// buffer scrolls it at once, and the drawing must not scroll it once more.
TEST(LiveArea, WindowsConsoleExactWidthRowOnTheLastRowScrollsOnce) {
    constexpr int Height = 5;
    RecordingTerminal terminal = RecordingTerminal::windowsConsole(10, Height);
    for (int i = 0; i < Height - 1; ++i) terminal.write("old " + std::to_string(i) + "\n");
    LiveArea area(terminal);
    area.start();
    const std::string wide(10, 'w');
    area.redraw(wide + "\n");
    area.redraw(wide + "\n");
    area.redraw("a\n" + wide + "\n");
    // History and screen: the old rows, then the board, with nothing between.
    EXPECT_EQ(terminal.screen().everything(),
              (std::vector<std::string>{"old 0", "old 1", "old 2", "old 3", "a", wide}));
    // The board's empty last piece, then the cursor's row.
    EXPECT_EQ(terminal.screen().screen()[Height - 2], "");
    EXPECT_EQ(terminal.screen().cursorRow(), Height - 1);
}

}  // namespace
}  // namespace qvaro
