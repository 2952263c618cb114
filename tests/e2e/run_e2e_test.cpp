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

void runScenario(PtySession& session, const std::vector<std::string>& words) {
    ASSERT_TRUE(enterTextScenario(session, words));
    session.typeLine("y");
    ASSERT_EQ(session.waitForExit(RunTimeout), 0) << dump(session.transcript());
}

struct RunCase {
    const char* name;
    int rows;
    std::vector<std::string> words;
    bool fitsOnScreen;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunOnTerminal : public ::testing::TestWithParam<RunCase> {};

// After the run the last board stands complete right below the start line,
// nothing of earlier drawings is left anywhere, not even in the terminal's
// history, and the cursor rests in the first column below the board's last row.
// A board taller than the screen has scrolled its top into the history.
TEST_P(RunOnTerminal, LeavesOneCompleteBoardBelowTheStartLine) {
    const RunCase& c = GetParam();
    PtySession session(QVARO_BINARY, c.rows, 80);
    runScenario(session, c.words);
    if (HasFatalFailure()) return;

    const auto rows = session.transcript();
    std::size_t start = 0;
    ASSERT_TRUE(onlyRow(rows, StartLine, start));
    std::size_t end = 0;
    ASSERT_TRUE(finalBoardAt(rows, start + 1, 80, c.words, end)) << dump(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "# Main"), 1) << dump(rows);
    EXPECT_EQ(session.cursor().row, static_cast<int>(end)) << dump(rows);
    EXPECT_EQ(session.cursor().column, 0);
    for (std::size_t r = end; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r], "") << "row " << r << "\n" << dump(rows);
    }
    EXPECT_EQ(session.scrollback().empty(), c.fitsOnScreen) << dump(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, RunOnTerminal,
    ::testing::Values(RunCase{"FitsTheScreen", 80, {"hello"}, true},
                      RunCase{"TallerThanTheScreen", 24, {"one", "two", "three"}, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qvaro::e2e
