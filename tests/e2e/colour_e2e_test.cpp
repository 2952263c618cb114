// The colour rule on the real program: a run with options colours a terminal
// and nothing else unless --color says otherwise, its --log file never holds a
// colour sequence, and the program without options writes its colours into a
// pipe as it always has.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process.h"
#include "pty_session.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool hasColour(const std::string& bytes) {
    static const std::regex sgr("\x1b\\[[0-9;]*m");
    return std::regex_search(bytes, sgr);
}

// A colour sequence written twice in a row, as the program without options
// writes every styled piece.
bool hasDoubledColour(const std::string& bytes) {
    static const std::regex doubled("(\x1b\\[[0-9;]+m)\\1");
    return std::regex_search(bytes, doubled);
}

bool hasEscape(const std::string& bytes) { return bytes.find('\x1b') != std::string::npos; }

// A line that begins "User 2 | ", as `grep '^User 2 |'` finds it.
bool hasUserTwoLine(const std::string& bytes) {
    return bytes.starts_with("User 2 | ") || bytes.find("\nUser 2 | ") != std::string::npos;
}

const std::string Lesson = "0 text hi\n0 image cat @1,0,2\n";

const std::string E = "\x1b";
// One of the lesson's lines with seed 7, as a run with options writes it.
const std::string PlainLine =
    "User 2 | SUCCESS | RECEIVED MESSAGE AND DISPLAY, at 5.0 s, Seq 1, Type text, hi\n";
const std::string ColouredLine =
    E + "[1;33mUser 2" + E + "[0m | " + E + "[30;42mSUCCESS" + E + "[0m | " + E +
    "[32mRECEIVED MESSAGE AND DISPLAY, at 5.0 s, Seq 1, Type text, hi" + E + "[0m\n";

TEST(PipedRun, LinesAndLogsArePlainUnlessColourIsAskedFor) {
    const ScratchFolder folder("colour-e2e-" + currentTestName());
    const std::string lesson = folder / "lesson.txt";
    std::ofstream(lesson) << Lesson;
    const std::string answers = folder / "answers.txt";
    std::ofstream(answers) << "text\nhi\nend\nn\n";
    const std::string log = folder / "events.log";
    const std::vector<std::string> run = {QVARO_BINARY, "-f", lesson, "-y",    "-s",
                                          "7",          "-x", "1000", "--log", log};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = run;
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    };
    const struct {
        const char* name;
        std::vector<std::string> argv;
        std::vector<std::string> environment;  // besides NO_COLOR unset
        std::string input;
        bool coloured;
    } cases[] = {
        {"options", with({}), {}, "/dev/null", false},
        {"--color=auto", with({"--color=auto"}), {}, "/dev/null", false},
        {"--color never", with({"--color", "never"}), {}, "/dev/null", false},
        {"--color=always", with({"--color=always"}), {}, "/dev/null", true},
        {"--color always", with({"--color", "always"}), {}, "/dev/null", true},
        {"NO_COLOR", with({}), {"NO_COLOR=1"}, "/dev/null", false},
        {"--color=always and NO_COLOR",
         with({"--color=always"}),
         {"NO_COLOR=1"},
         "/dev/null",
         true},
        {"no options", {QVARO_BINARY}, {}, answers, true},
        {"no options and NO_COLOR", {QVARO_BINARY}, {"NO_COLOR=1"}, answers, false},
    };
    for (const auto& c : cases) {
        const std::string out = folder / "stdout";
        fs::remove(log);
        const int status = runWithFiles(c.argv, environmentWith(c.environment, {"NO_COLOR"}),
                                        c.input, out, folder / "stderr");
        ASSERT_EQ(status, 0) << c.name << ": " << slurp(folder / "stderr");
        const std::string text = slurp(out);
        EXPECT_EQ(hasColour(text), c.coloured) << c.name;
        if (!c.coloured) {
            EXPECT_FALSE(hasEscape(text)) << c.name;
        }
        if (c.argv.size() == 1) {
            // The program without options: no log, no lines, and its doubled sequences.
            EXPECT_EQ(hasDoubledColour(text), c.coloured) << c.name;
            continue;
        }
        EXPECT_EQ(hasUserTwoLine(text), !c.coloured) << c.name;
        EXPECT_FALSE(hasDoubledColour(text)) << c.name;
        const std::string& line = c.coloured ? ColouredLine : PlainLine;
        EXPECT_NE(text.find("\n" + line), std::string::npos)
            << c.name << ": each styled piece in one sequence and one reset";
        const std::string logged = slurp(log);
        EXPECT_FALSE(hasEscape(logged)) << c.name << ": the log file is plain";
        EXPECT_TRUE(hasUserTwoLine(logged)) << c.name;
    }
}

TEST(ColourRunOnTerminal, AnOptionRunIsColouredOnATerminalAndItsLogIsNot) {
    const ScratchFolder folder("colour-e2e-" + currentTestName());
    const std::string lesson = folder / "lesson.txt";
    std::ofstream(lesson) << Lesson;
    const std::string log = folder / "events.log";
    for (const bool never : {false, true}) {
        std::vector<std::string> argv = {QVARO_BINARY, "-f", lesson, "-y",    "-s",
                                         "7",          "-x", "1000", "--log", log};
        if (never) argv.push_back("--color=never");
        PtySession session(argv, 40, 100);
        ASSERT_EQ(session.waitForExit(60s), 0);
        EXPECT_EQ(hasColour(session.output()), !never) << "--color=never: " << never;
        EXPECT_FALSE(hasDoubledColour(session.output())) << "one sequence in, one out";
        EXPECT_TRUE(hasEscape(session.output())) << "the board is drawn in place either way";
        const std::string logged = slurp(log);
        EXPECT_FALSE(hasEscape(logged));
        EXPECT_TRUE(hasUserTwoLine(logged));
    }
}

}  // namespace
}  // namespace qvaro::e2e
