// The files written after a run, from the real program on a pseudo-terminal:
// a seeded prepared run tells the same story in its diagram, trace and page
// at any speed, and a file that cannot be written spares the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../core/record/svg_tools.h"
#include "pty_session.h"
#include "scenario.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ShivizParser = R"((?<host>\S*) (?<clock>{.*})\n(?<event>.*))";

// Wall-clock timestamps quoted from board lines are the only bytes that may
// differ between two runs; the speed differs because the runs were asked for
// different speeds, and the title and the page's header say so.
std::string masked(std::string text, const std::string& speed) {
    static const std::regex stamp("Timestamp [0-9]+");
    text = std::regex_replace(text, stamp, "Timestamp T");
    for (const std::string& said : {", speed " + speed, "\"speed\":" + speed}) {
        const std::string as = said.substr(0, said.size() - speed.size()) + "S";
        for (auto at = text.find(said); at != std::string::npos; at = text.find(said, at)) {
            text.replace(at, said.size(), as);
        }
    }
    return text;
}

struct ProgramRun {
    int status = -1;
    std::vector<std::string> rows;  // the terminal's transcript
    std::string diagram, trace, page;
};

const std::string ExampleScenario = QVARO_SOURCE_DIR "/examples/overtaken-video.txt";

// The example scenario, seeded, without the question, on a 120x50 terminal.
ProgramRun runExample(const std::string& speed, const fs::path& folder,
                      const std::string& tracePath = "") {
    const std::string trace = tracePath.empty() ? (folder / "t.log").string() : tracePath;
    PtySession session({QVARO_BINARY, "--scenario", ExampleScenario, "--seed", "7", "--speed",
                        speed, "--yes", "--summary", "--diagram", (folder / "d.svg").string(),
                        "--trace", trace, "--html", (folder / "p.html").string()},
                       50, 120);
    ProgramRun run;
    run.status = session.waitForExit(120s);
    run.rows = session.transcript();
    run.diagram = slurp(folder / "d.svg");
    run.trace = slurp(trace);
    run.page = slurp(folder / "p.html");
    return run;
}

// The index of the first row at or after `from` that contains `text`, or rows.size().
std::size_t rowWith(const std::vector<std::string>& rows, std::string_view text,
                    std::size_t from = 0) {
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (rows[i].find(text) != std::string::npos) return i;
    }
    return rows.size();
}

// The last row of the final board: the last user's last line.
std::size_t lastBoardRow(const std::vector<std::string>& rows) {
    std::size_t last = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].find("DISPLAY") != std::string::npos) last = i;
    }
    return last;
}

TEST(OutputsRunOnTerminal, TwoSpeedsWriteTheSameDiagramTraceAndPage) {
    const ScratchFolder slow("outputs-e2e-speed20");
    const ScratchFolder fast("outputs-e2e-speed50");
    const ProgramRun first = runExample("20", slow.path());
    const ProgramRun second = runExample("50", fast.path());
    ASSERT_EQ(first.status, 0) << dump(first.rows);
    ASSERT_EQ(second.status, 0) << dump(second.rows);

    for (const ProgramRun* run : {&first, &second}) {
        ASSERT_FALSE(run->diagram.empty());
        ASSERT_FALSE(run->trace.empty());
        ASSERT_FALSE(run->page.empty());
        // Three messages to three users: nine displays on the board.
        int displays = 0;
        for (const auto& row : run->rows) displays += row.find("DISPLAY") != std::string::npos;
        EXPECT_EQ(displays, 9) << dump(run->rows);
        // The summary follows the board on the terminal.
        const std::size_t boardEnd = lastBoardRow(run->rows);
        ASSERT_LT(boardEnd, run->rows.size()) << dump(run->rows);
        const std::size_t table = rowWith(run->rows, "Largest buffer", boardEnd);
        EXPECT_LT(table, run->rows.size()) << dump(run->rows);
        EXPECT_LT(rowWith(run->rows,
                          "Agreement held: all 3 users displayed the 3 messages in the same order.",
                          table),
                  run->rows.size())
            << dump(run->rows);
        // The trace keeps the layout ShiViz takes: the parser, an empty line, the events.
        std::istringstream lines(run->trace);
        std::string parser, empty;
        std::getline(lines, parser);
        std::getline(lines, empty);
        EXPECT_EQ(parser, ShivizParser);
        EXPECT_EQ(empty, "");
    }
    EXPECT_NE(first.diagram.find("speed 20"), std::string::npos) << "the title gives the speed";
    EXPECT_EQ(masked(first.diagram, "20"), masked(second.diagram, "50"));
    EXPECT_EQ(masked(first.trace, "20"), masked(second.trace, "50"));
    EXPECT_EQ(masked(first.page, "20"), masked(second.page, "50"));
    // The masks hide only what they mean to: the runs' board lines are quoted,
    // with their run time, the same at both speeds.
    EXPECT_NE(first.trace.find(", at 0.0 s, "), std::string::npos);
}

TEST(OutputsRunOnTerminal, TheDiagramIsWellFormedAndRendersToAPicture) {
    if (!testing::toolPresent("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint missing";
    if (!testing::toolPresent("/usr/bin/rsvg-convert")) GTEST_SKIP() << "rsvg-convert missing";
    if (!testing::toolPresent("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 missing";
    const ScratchFolder scratch("outputs-e2e-render");
    const fs::path& folder = scratch.path();
    const ProgramRun run = runExample("50", folder);
    ASSERT_EQ(run.status, 0) << dump(run.rows);
    const std::string svg = (folder / "d.svg").string();
    const auto [lint, lintStatus] =
        testing::runCommand("/usr/bin/xmllint --noout '" + svg + "' 2>&1");
    EXPECT_EQ(lintStatus, 0) << lint;
    EXPECT_EQ(lint, "");

    const std::string png = (folder / "d.png").string();
    const auto [render, renderStatus] =
        testing::runCommand("/usr/bin/rsvg-convert -o '" + png + "' '" + svg + "' 2>&1");
    ASSERT_EQ(renderStatus, 0) << render;
    const fs::path script = folder / "ink.py";
    std::ofstream(script) << testing::PngInkScript;
    const auto [ink, inkStatus] =
        testing::runCommand("/usr/bin/python3 '" + script.string() + "' '" + png + "'");
    ASSERT_EQ(inkStatus, 0) << ink;
    long width = 0, height = 0, inked = 0;
    std::istringstream(ink) >> width >> height >> inked;
    // The picture is as large as the SVG says and holds lanes, arrows and text
    // on a light background: some pixels inked, most not.
    static const std::regex size(R"re(<svg[^>]* width="([0-9]+)" height="([0-9]+)")re");
    std::smatch declared;
    ASSERT_TRUE(std::regex_search(run.diagram, declared, size)) << run.diagram.substr(0, 400);
    EXPECT_EQ(width, std::stol(declared[1]));
    EXPECT_EQ(height, std::stol(declared[2]));
    EXPECT_GT(inked, width * height / 200) << ink;
    EXPECT_LT(inked, width * height / 2) << ink;
}

TEST(OutputsRunOnTerminal, AFileThatCannotBeWrittenIsNamedAfterTheBoardAndTheOthersAreWritten) {
    // /proc takes no new files, even from root: the check before the dialogue
    // cannot know that, the write at the end finds out.
    const ScratchFolder folder("outputs-e2e-proc");
    const ProgramRun run = runExample("50", folder.path(), "/proc/qvaro.log");
    EXPECT_EQ(run.status, 1) << dump(run.rows);
    const auto errors = std::count_if(run.rows.begin(), run.rows.end(), [](const auto& row) {
        return row.find("ERROR") != std::string::npos;
    });
    EXPECT_EQ(errors, 1) << dump(run.rows);
    const std::size_t error = rowWith(run.rows, "ERROR   Could not write /proc/qvaro.log: ");
    ASSERT_LT(error, run.rows.size()) << dump(run.rows);
    EXPECT_GT(error, lastBoardRow(run.rows)) << dump(run.rows);
    EXPECT_FALSE(fs::exists("/proc/qvaro.log"));
    EXPECT_NE(run.diagram.find("</svg>"), std::string::npos);
    EXPECT_NE(run.page.find("</html>"), std::string::npos);
    EXPECT_LT(rowWith(run.rows, "Progress complete"), run.rows.size()) << dump(run.rows);
}

}  // namespace
}  // namespace qvaro::e2e
