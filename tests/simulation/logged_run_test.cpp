// A run that logs its board lines instead of drawing the board at every event:
// each line once, as it happens, then the final board once, a row a line.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/run_log.h"
#include "console/colour_guard.h"
#include "console/recording_terminal.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"
#include "simulation/report.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

// A last line without a newline is kept: "a\nb" gives "a" and "b", while "a\n" gives only "a".
// When find returns npos the length passed to substr is too large, and substr cuts it to what is
// left.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        lines.emplace_back(text.substr(start, lf - start));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

std::vector<MessagesQueue> scenario(int count) {
    static const char* const Types[] = {"text", "image", "video"};
    std::vector<MessagesQueue> messages;
    for (int i = 0; i < count; ++i) {
        messages.push_back(
            MessagesQueue{IncomingMessage{"w" + std::to_string(i + 1), Types[i % 3]}, 0, 0});
    }
    return messages;
}

// Any other word falls through to ErrorLabel; the caller's pattern admits only INFO, SUCCESS and
// ERROR, so there it means ERROR.
const LabelPrinter& labelNamed(const std::string& word) {
    if (word == "INFO") return InfoLabel;
    if (word == "SUCCESS") return SuccessLabel;
    return ErrorLabel;
}

// The run happens in the constructor, so an existing object means a finished run. Members are
// initialised in the order they are declared, and log takes the address of pipe, so pipe must stay
// above it.
struct LoggedRun {
    RunState& state = keepForever(makeRunState());
    RecordingTerminal& pipe = makeForever<RecordingTerminal>();
    RunLog& log = makeForever<RunLog>(&pipe, true);
    MemoryRecorder& recorder = makeForever<MemoryRecorder>();
    RunPlan plan;

    explicit LoggedRun(double speed) {
        plan.users = 9;
        plan.seed = 3;
        plan.speed = speed;
        // Half the copies are lost and recovery is on, so the log has to carry losses and resends
        // besides plain deliveries.
        plan.loss = 0.5;
        plan.recover = true;
        runSimulation(scenario(40), state,
                      SimulationDeps{pipe, wallClock(), realSleeper(), programRandom(), &recorder,
                                     &log, AreaDrawing::FinalOnly},
                      plan);
    }
};

TEST(LoggedRun, EachBoardLineOnceAsItHappensThenTheFinalBoardOnce) {
    const ColourGuard colour(false);
    LoggedRun run(1000);
    RunState& state = run.state;
    RecordingTerminal& pipe = run.pipe;
    RunLog& log = run.log;
    const RunPlan& plan = run.plan;
    MemoryRecorder& recorder = run.recorder;

    const std::lock_guard lock(state.board.m);
    const std::string board = state.board.getAllSectionOutputString();
    const std::string start = "The visualization will start now...\n";
    ASSERT_EQ(pipe.bytes.rfind(start, 0), 0u);
    ASSERT_GT(pipe.bytes.size(), start.size() + board.size());
    EXPECT_EQ(pipe.bytes.substr(pipe.bytes.size() - board.size()), board)
        << "the final board comes last, once, a row a line";
    // The output is announcement, log, final board. Cutting the known start and end off leaves the
    // log, which must match what RunLog kept byte for byte.
    const std::string logged =
        pipe.bytes.substr(start.size(), pipe.bytes.size() - start.size() - board.size());
    EXPECT_EQ(logged, log.kept());
    EXPECT_TRUE(pipe.drawings.empty()) << "nothing is drawn while the run lasts";

    // Every log line is a board line of its section, labelled alike, and every
    // board line is logged once.
    static const std::regex split(
        R"(^(Main|Sequencer|User [1-9]) \| (INFO|SUCCESS|ERROR) \| (.*)$)");
    std::map<std::string, std::vector<std::string>> bySection;
    std::vector<std::string> texts;
    for (const std::string& line : linesOf(logged)) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, split)) << line;
        // The log writes the label as a plain word, the board as a rendered label. Rendering the
        // word around the text again makes the two comparable.
        bySection[parts[1]].push_back(labelNamed(parts[2]).render(parts[3].str()));
        texts.push_back(parts[3]);
    }
    // With 9 users this covers 11 sections. The pattern above accepts a single digit after User,
    // so more than 9 users would need a wider one.
    for (int section = 0; section < 2 + plan.users; ++section) {
        std::vector<std::string> boardLines =
            linesOf(state.board.outputs[static_cast<std::size_t>(section)]);
        boardLines.erase(boardLines.begin(), boardLines.begin() + 3);  // the header
        // A section that logged nothing gets an empty vector from operator[], which then has to
        // equal an empty board section.
        EXPECT_EQ(bySection[logTitle(section)], boardLines) << logTitle(section);
    }

    // A line is logged as its event is recorded, under the same lock: in the
    // order the events reach the record.
    const std::vector<RunEvent>& events = recorder.events;
    // Equal sizes are asserted first, since the loop indexes both vectors with one counter.
    ASSERT_EQ(texts.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(texts[i], events[i].text) << i;
}

TEST(LoggedRun, ASeededRunLogsTheSameLinesAtEverySpeed) {
    const ColourGuard colour(false);
    // Timestamps come from the wall clock and differ between runs, so they are masked before the
    // logs are compared.
    static const std::regex stamp("Timestamp [0-9]+");
    std::vector<std::string> logs;
    // The two runs at 1000 show that the seed alone repeats a log, and the one at 250 that a
    // slower run changes nothing. Whole logs are compared, so the order of lines across sections
    // has to agree too.
    for (const double speed : {1000.0, 1000.0, 250.0}) {
        LoggedRun run(speed);
        const std::lock_guard lock(run.state.board.m);
        logs.push_back(std::regex_replace(run.log.kept(), stamp, "Timestamp T"));
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
}

}  // namespace
}  // namespace qvaro
