// The Windows build under Wine in a tmux pane: Wine gives it a real console,
// so the console back end draws the board with the console functions.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <regex>

#include "process.h"
#include "pty_session.h"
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

void PrintTo(const WineCase& c, std::ostream* os) { *os << c.name; }

// Skips when Wine, tmux or the Windows build is missing; makes the prefix.
void prepareWine() {
    if (!programInPath("wine") || !programInPath("wineboot") || !programInPath("wineserver")) {
        GTEST_SKIP() << "wine is not installed";
    }
    if (!programInPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    if (!fileExists(QVARO_WINDOWS_EXE)) {
        GTEST_SKIP() << "no Windows build at " << QVARO_WINDOWS_EXE;
    }
    ASSERT_TRUE(prepareWinePrefix()) << "wineboot failed for " << QVARO_WINE_PREFIX;
}

class WineConsole : public ::testing::TestWithParam<WineCase> {
protected:
    void SetUp() override { prepareWine(); }
};

class WineRedirected : public ::testing::Test {
protected:
    void SetUp() override { prepareWine(); }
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

// With standard output on a pipe there is no console: every drawing writes
// its rows run together, once per event, and a line feed stays one byte.
TEST_F(WineRedirected, DrawingsRunTogetherOncePerEvent) {
    std::vector<std::string> settings = wineSettings();
    settings.emplace_back("NO_COLOR=1");
    const auto result =
        runCommand({"sh", "-c", "printf 'text\\nhi\\nend\\ny\\n' | wine '" QVARO_WINDOWS_EXE "'"},
                   environmentWith(settings), 120);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find('\r'), std::string::npos);

    const std::string startLine = std::string(StartLine) + "\n";
    const auto at = result.output.find(startLine);
    ASSERT_NE(at, std::string::npos) << result.output;
    const std::string drawings = result.output.substr(at + startLine.size());
    EXPECT_EQ(drawings.find('\n'), std::string::npos) << drawings;
    // One message gives eight events: Main 1, Sequencer 4, users 3.
    int boards = 0;
    for (auto p = drawings.find("# Main"); p != std::string::npos;
         p = drawings.find("# Main", p + 1)) {
        ++boards;
    }
    EXPECT_EQ(boards, 8) << drawings;
    const std::regex lastBoard(
        ".*# Main SUCCESS  SENT MESSAGE, Timestamp [0-9]+, Type text, hi## Sequencer INFO  "
        "RECEIVED "
        "MESSAGE, Timestamp [0-9]+, Type text, hi( SUCCESS  SENT MESSAGE TO USER [1-3], Timestamp "
        "[0-9]+, Seq 1, Type text, hi){3}(#+ User  [1-3] SUCCESS  RECEIVED MESSAGE AND DISPLAY, "
        "Timestamp [0-9]+, Seq 1, Type text, hi){3}");
    EXPECT_TRUE(std::regex_match(drawings, lastBoard)) << drawings;
}

// The Windows console moves the cursor to the next row as soon as the last
// column is written. A one-message scenario whose word is 43 characters long
// makes the Main line exactly 100 columns wide in a 100-column pane: that row
// must take one row, so that every redraw starts where the first one did. The
// board then stands directly below the start line, the confirmation line above
// it, with no blank or stale rows anywhere.
class WineConsoleRows : public ::testing::Test {
protected:
    void SetUp() override { prepareWine(); }
};

TEST_F(WineConsoleRows, ARowAsWideAsTheConsoleTakesOneRow) {
    constexpr int Columns = 100;
    const std::vector<std::string> words = {std::string(43, 'w')};
    std::vector<std::string> environment = wineSettings();
    environment.emplace_back("NO_COLOR=1");
    TmuxSession session("wine '" QVARO_WINDOWS_EXE "'", 60, Columns, environment);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForText(TypePrompt, 1, 120s)) << dump(session.transcript());
    ASSERT_TRUE(enterTextScenario(session, words));
    session.typeLine("y");
    ASSERT_EQ(session.waitForExit(90s), 0) << dump(session.transcript());

    const auto rows = session.transcript();
    std::size_t start = 0;
    ASSERT_TRUE(onlyRow(rows, StartLine, start)) << dump(rows);
    ASSERT_GT(start, 0u);
    EXPECT_EQ(rows[start - 1].rfind(ConfirmPrompt, 0), 0u) << dump(rows);
    // The case is the one it means to be: a Main line exactly as wide as the pane.
    const auto mainLine = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.rfind(" SUCCESS  SENT MESSAGE,", 0) == 0;
    });
    ASSERT_NE(mainLine, rows.end()) << dump(rows);
    EXPECT_EQ(mainLine->size(), static_cast<std::size_t>(Columns)) << dump(rows);
    std::size_t end = 0;
    ASSERT_TRUE(finalBoardAt(rows, start + 1, Columns, words, end)) << dump(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "# Main"), 1) << dump(rows);
    ASSERT_LT(end, rows.size());
    EXPECT_EQ(rows[end], "EXIT=0") << dump(rows);
}

// A prepared scenario, seeded, without the question: the Windows build tells
// the same story as the Linux build and leaves the same final board, apart
// from the wall-clock timestamps. The file is named as Windows names it, on the
// drive Z: that Wine maps to the root of the Unix file system (a Unix path
// such as /tmp/x.txt opens too: Wine takes it on the current drive, Z:).
class WineScenario : public ::testing::Test {
protected:
    void SetUp() override { prepareWine(); }
};

// The rows from the start line (which may name the order) to the last display on
// the board, timestamps masked.
std::vector<std::string> boardRows(const std::vector<std::string>& rows) {
    const auto startRow = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.rfind("The visualization will start now", 0) == 0;
    });
    if (startRow == rows.end()) return {};
    const auto start = static_cast<std::size_t>(startRow - rows.begin());
    std::size_t end = 0;
    for (std::size_t i = start; i < rows.size(); ++i) {
        if (rows[i].find("DISPLAY") != std::string::npos) end = i + 1;
    }
    std::vector<std::string> board(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                   rows.begin() + static_cast<std::ptrdiff_t>(end));
    static const std::regex stamp("Timestamp [0-9]+");
    for (auto& row : board) row = std::regex_replace(row, stamp, "Timestamp T");
    return board;
}

constexpr int ScenarioRows = 60;
constexpr int ScenarioColumns = 120;

// The Windows build's transcript of a scenario file from the source tree, run
// with the options in a pane; the exit status must be 0.
std::vector<std::string> windowsTranscript(const std::string& scenario,
                                           const std::vector<std::string>& options) {
    std::string windowsPath = "Z:" + scenario;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    std::vector<std::string> environment = wineSettings();
    environment.emplace_back("NO_COLOR=1");
    std::string command = "wine '" QVARO_WINDOWS_EXE "' --scenario '" + windowsPath + "'";
    for (const auto& option : options) command += " " + option;
    TmuxSession session(command, ScenarioRows, ScenarioColumns, environment);
    EXPECT_TRUE(session.started());
    EXPECT_EQ(session.waitForExit(120s), 0) << dump(session.transcript());
    return session.transcript();
}

// The board the Linux build draws for the same command on a pseudo-terminal of the same size.
std::vector<std::string> linuxBoard(const std::string& scenario,
                                    const std::vector<std::string>& options) {
    std::vector<std::string> argv = {QVARO_BINARY, "--scenario", scenario};
    argv.insert(argv.end(), options.begin(), options.end());
    PtySession onLinux(argv, ScenarioRows, ScenarioColumns, {"NO_COLOR=1"});
    EXPECT_EQ(onLinux.waitForExit(60s), 0) << dump(onLinux.transcript());
    return boardRows(onLinux.transcript());
}

// Every line names a row of the board that holds it.
void expectRowsHolding(const std::vector<std::string>& board, const std::vector<std::string>& rows,
                       std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        EXPECT_TRUE(std::any_of(
            board.begin(), board.end(),
            [&](const std::string& row) { return row.find(line) != std::string::npos; }))
            << line << "\n"
            << dump(rows);
    }
}

TEST_F(WineScenario, ASeededPreparedRunEndsOnTheLinuxBoard) {
    const std::string scenario = QVARO_SOURCE_DIR "/examples/overtaken-video.txt";
    const std::vector<std::string> options = {"--yes", "--seed", "7", "--speed", "20"};
    const auto rows = windowsTranscript(scenario, options);
    if (HasFailure()) return;
    const auto windowsBoard = boardRows(rows);
    ASSERT_FALSE(windowsBoard.empty()) << dump(rows);
    // Three messages, three users: every user displays every number.
    for (const char* user : {"# User  1", "# User  2", "# User  3"}) {
        const auto section =
            std::find_if(windowsBoard.begin(), windowsBoard.end(), [&](const std::string& row) {
                return row.size() >= std::strlen(user) &&
                       row.compare(row.size() - std::strlen(user), std::string::npos, user) == 0;
            });
        ASSERT_NE(section, windowsBoard.end()) << user << "\n" << dump(rows);
        std::string shown;
        for (auto row = section + 1; row != windowsBoard.end() && row->rfind('#', 0) != 0; ++row) {
            const auto seq = row->find("DISPLAY");
            if (seq == std::string::npos) continue;
            const auto at = row->find(", Seq ", seq);
            if (at != std::string::npos) shown += row->substr(at + 6, 1);
        }
        EXPECT_EQ(shown, "123") << user << "\n" << dump(rows);
    }
    // The board's empty last row, then the shell's exit line where the program left the cursor.
    std::size_t last = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].find("DISPLAY") != std::string::npos) last = i;
    }
    ASSERT_LT(last + 2, rows.size()) << dump(rows);
    EXPECT_EQ(rows[last + 1], "") << dump(rows);
    EXPECT_EQ(rows[last + 2], "EXIT=0") << dump(rows);

    EXPECT_EQ(windowsBoard, linuxBoard(scenario, options)) << dump(rows);
}

// The lost copy recovered: request, resend and the last number announced, the
// same story on Windows as on Linux.
TEST_F(WineScenario, ALostCopyRecoveredEndsOnTheLinuxBoard) {
    const std::string scenario = QVARO_SOURCE_DIR "/examples/lost-copy.txt";
    const std::vector<std::string> options = {"--yes", "--seed", "7", "--speed", "20", "--recover"};
    const auto rows = windowsTranscript(scenario, options);
    if (HasFailure()) return;
    const auto windowsBoard = boardRows(rows);
    expectRowsHolding(
        windowsBoard, rows,
        {"LOST IN TRANSIT", "REQUEST RESEND", "RESENT MESSAGE TO USER 2", "RECEIVED LAST SEQ 3"});
    EXPECT_EQ(windowsBoard, linuxBoard(scenario, options)) << dump(rows);
}

// Users who send: uplinks, numbering in order of arrival and a sender waiting
// for its own number, the same story on Windows as on Linux.
TEST_F(WineScenario, TheGroupChatEndsOnTheLinuxBoard) {
    const std::string scenario = QVARO_SOURCE_DIR "/examples/group-chat.txt";
    const std::vector<std::string> options = {"--yes", "--speed", "20"};
    const auto rows = windowsTranscript(scenario, options);
    if (HasFailure()) return;
    const auto windowsBoard = boardRows(rows);
    expectRowsHolding(windowsBoard, rows,
                      {"SENT MESSAGE TO SEQUENCER", "RECEIVED MESSAGE FROM USER 3",
                       "DISPLAY FROM BUFFER", "Seq 4, Type image, Photo"});
    EXPECT_EQ(windowsBoard, linuxBoard(scenario, options)) << dump(rows);
}

// Another order of delivery on the Windows build: User 3 holds the answer back
// until the question it answers, as on Linux.
TEST_F(WineScenario, TheCausalQuestionAndAnswerEndsOnTheLinuxBoard) {
    const std::string scenario = QVARO_SOURCE_DIR "/examples/question-answer.txt";
    const std::vector<std::string> options = {"--yes", "--speed", "20",    "--seed",
                                              "7",     "--order", "causal"};
    const auto rows = windowsTranscript(scenario, options);
    if (HasFailure()) return;
    const auto windowsBoard = boardRows(rows);
    expectRowsHolding(windowsBoard, rows,
                      {"NOT USED, Order causal", "RECEIVED AND HELD BACK",
                       "DISPLAY FROM BUFFER", "DISPLAYED OWN MESSAGE"});
    EXPECT_EQ(windowsBoard, linuxBoard(scenario, options)) << dump(rows);
}

// Answers read from a file or a pipe leave everything after the last answer's
// line to the next reader: a file is given back what was read ahead, a pipe is
// read a byte at a time.
TEST_F(WineRedirected, TheNextReaderGetsEveryLineAfterTheLastAnswer) {
    char directory[] = "/tmp/qvaro-wine-leftover-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string answers = std::string(directory) + "/answers.txt";
    const std::string after = "line after the final n\nsecond line\n";
    {
        FILE* file = std::fopen(answers.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string input = "text\nhi\nend\nn\n" + after;
        std::fwrite(input.data(), 1, input.size(), file);
        std::fclose(file);
    }
    std::vector<std::string> settings = wineSettings();
    settings.emplace_back("NO_COLOR=1");
    const std::string program = "wine '" QVARO_WINDOWS_EXE "' >/dev/null";
    for (const std::string& command : {"{ " + program + "; cat; } < '" + answers + "'",
                                       "cat '" + answers + "' | { " + program + "; cat; }"}) {
        const auto result = runCommand({"sh", "-c", command}, environmentWith(settings), 120);
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(result.output, after) << command;
    }
    std::remove(answers.c_str());
    ::rmdir(directory);
}

}  // namespace
}  // namespace qvaro::e2e
