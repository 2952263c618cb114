// Whole runs of the real program on a pseudo-terminal: the scenario entered,
// confirmed, simulated, and the last board left on the terminal.

#include <gtest/gtest.h>

#include <algorithm>

#include "pty_session.h"
#include "scenario.h"

namespace qvaro::e2e {
namespace {

// Text messages reach the users within 1 to 5 seconds; a run of a few of them
// ends well within this.
constexpr auto RunTimeout = 60s;

// How often `block` occurs in `rows` as consecutive rows.
int blockOccurrences(const std::vector<std::string>& rows, std::size_t begin, std::size_t end) {
    int count = 0;
    const auto length = static_cast<long>(end - begin);
    for (auto at = rows.begin(); rows.end() - at >= length; ++at) {
        if (std::equal(at, at + length, rows.begin() + static_cast<long>(begin))) ++count;
    }
    return count;
}

void runScenario(PtySession& session, const std::vector<std::string>& words) {
    ASSERT_TRUE(enterTextScenario(session, words));
    session.typeLine("y");
    ASSERT_EQ(session.waitForExit(RunTimeout), 0) << dump(session.transcript());
}

// The board fits the screen: it is drawn in place right below the start line,
// nothing of earlier drawings is left, the cursor rests below it.
TEST(RunOnTerminal, BoardThatFitsStaysInPlace) {
    const std::vector<std::string> words = {"hello"};
    PtySession session(QVARO_BINARY, 80, 80);
    runScenario(session, words);
    if (HasFatalFailure()) return;

    const auto rows = session.transcript();
    EXPECT_TRUE(session.scrollback().empty()) << dump(rows);
    std::size_t start = 0;
    ASSERT_TRUE(onlyRow(rows, StartLine, start));
    std::size_t end = 0;
    ASSERT_TRUE(finalBoardAt(rows, start + 1, 80, words, end)) << dump(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "# Main"), 1) << dump(rows);
    EXPECT_EQ(session.cursor().row, static_cast<int>(end)) << dump(rows);
    EXPECT_EQ(session.cursor().column, 0);
    for (std::size_t r = end; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], "") << "row " << r << "\n" << dump(rows);
}

// The board grows taller than the screen: the terminal scrolls, and the last
// board still stands complete, once, with the cursor right below it.
TEST(RunOnTerminal, BoardTallerThanScreenEndsComplete) {
    const std::vector<std::string> words = {"one", "two", "three"};
    PtySession session(QVARO_BINARY, 24, 80);
    runScenario(session, words);
    if (HasFatalFailure()) return;

    const auto rows = session.transcript();
    std::size_t start = 0;
    ASSERT_TRUE(onlyRow(rows, StartLine, start));
    const auto lastHeader = std::find(rows.rbegin(), rows.rend(), "# Main");
    ASSERT_NE(lastHeader, rows.rend()) << dump(rows);
    const auto begin =
        static_cast<std::size_t>(rows.rend() - lastHeader) - 2;  // the empty row above the header
    std::size_t end = 0;
    ASSERT_TRUE(finalBoardAt(rows, begin, 80, words, end)) << dump(rows);
    EXPECT_EQ(blockOccurrences(rows, begin, end), 1) << dump(rows);
    EXPECT_EQ(session.cursor().row, static_cast<int>(end)) << dump(rows);
    EXPECT_EQ(session.cursor().column, 0);
}

}  // namespace
}  // namespace qvaro::e2e
