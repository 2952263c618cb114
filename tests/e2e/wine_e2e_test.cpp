// The Windows build under Wine in a tmux pane: Wine gives it a real console,
// so the console back end draws the board with the console functions.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "process.h"
#include "scenario.h"
#include "tmux_session.h"

namespace qvaro::e2e {
namespace {

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Settings for every Wine process of the tests: a prefix of their own, no
// messages of Wine's own, no downloads of optional components, and a UTF-8
// locale, without which Wine writes every non-ASCII character as "?"; the
// runner's East Asian width setting is not passed on.
std::vector<std::string> wineSettings() {
    std::vector<std::string> settings = {"WINEPREFIX=" QVARO_WINE_PREFIX, "WINEDEBUG=-all",
                                         "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8",
                                         "QVARO_EAST_ASIAN="};
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') settings.emplace_back("HOME=/tmp");
    return settings;
}

// Creates the prefix on first use; that takes Wine some seconds. The registry
// files appear only when the Wine server has ended and written them.
bool prepareWinePrefix() {
    if (fileExists(QVARO_WINE_PREFIX "/system.reg")) return true;
    const auto environment = environmentWith(wineSettings());
    if (runCommand({"wineboot", "--init"}, environment, 180, false).status != 0) return false;
    runCommand({"wineserver", "--wait"}, environment, 60, false);
    return fileExists(QVARO_WINE_PREFIX "/system.reg");
}

struct WineCase {
    const char* name;
    int rows;
    std::vector<std::string> words;
};

void PrintTo(const WineCase& c, std::ostream* os) {
    *os << c.name;
}

class WineConsole : public ::testing::TestWithParam<WineCase> {
protected:
    void SetUp() override {
        if (!programInPath("wine") || !programInPath("wineboot") || !programInPath("wineserver")) {
            GTEST_SKIP() << "wine is not installed";
        }
        if (!programInPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        if (!fileExists(QVARO_WINDOWS_EXE))
            GTEST_SKIP() << "no Windows build at " << QVARO_WINDOWS_EXE;
        ASSERT_TRUE(prepareWinePrefix()) << "wineboot failed for " << QVARO_WINE_PREFIX;
    }
};

// The same runs as on the pseudo-terminal, with colour off because Wine
// counts the bytes of colour sequences as cells when it wraps a row. The pane
// is 120 columns wide so that the confirmation prompt fits one row: Wine draws
// a wrapped row as two rows of its own, which tmux cannot join again.
TEST_P(WineConsole, RunLeavesOneCompleteBoardBelowTheStartLine) {
    const WineCase& c = GetParam();
    std::vector<std::string> environment = wineSettings();
    environment.emplace_back("NO_COLOR=1");
    TmuxSession session("wine '" QVARO_WINDOWS_EXE "'", c.rows, 120, environment);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForText(TypePrompt, 1, 120s)) << dump(session.transcript());
    ASSERT_TRUE(enterTextScenario(session, c.words));
    session.typeLine("y");
    ASSERT_EQ(session.waitForExit(90s), 0) << dump(session.transcript());

    const auto rows = session.transcript();
    std::size_t start = 0;
    ASSERT_TRUE(onlyRow(rows, StartLine, start));
    std::size_t end = 0;
    ASSERT_TRUE(finalBoardAt(rows, start + 1, 120, c.words, end)) << dump(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "# Main"), 1) << dump(rows);
    // The shell's exit line goes where the program left the cursor: right below the board.
    ASSERT_LT(end, rows.size());
    EXPECT_EQ(rows[end], "EXIT=0") << dump(rows);
}

INSTANTIATE_TEST_SUITE_P(Boards, WineConsole,
                         ::testing::Values(WineCase{"FitsTheScreen", 60, {"hello"}},
                                           WineCase{
                                               "TallerThanTheScreen", 24, {"one", "two", "three"}}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qvaro::e2e
