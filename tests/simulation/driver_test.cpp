/*
 * Runs whole simulations through runSimulation with fake clocks, sleepers, random sources and
 * terminals, then checks what the board sections and the terminal received. A scenario goes in,
 * the run logs to the board in RunState, and the helpers cut a section back into lines and pick
 * out the displayed seq numbers. Section 0 is Main, 1 the sequencer, and the users start at 2. A
 * run may return before the sequencer is idle, so tests call waitForSequencer first and lock the
 * board only afterwards, because that helper takes the same lock.
 */
#include "simulation/driver.h"
#include "simulation/program_random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

const char* const Types[] = {"text", "image", "video"};

// Entry i carries the word w(i+1) and the type at i % 3, so scenario(4, p) yields w1 text, w2
// image, w3 video and w4 text. The first entry waits 0 whatever the pause is; the other three wait
// p.
std::vector<MessagesQueue> scenario(int count, std::int64_t pauseNanos = 0) {
    std::vector<MessagesQueue> messages;
    for (int i = 0; i < count; ++i) {
        MessagesQueue entry;
        entry.incomingMessage = IncomingMessage{"w" + std::to_string(i + 1), Types[i % 3]};
        entry.waitDuration = i == 0 ? 0 : pauseNanos;
        messages.push_back(entry);
    }
    return messages;
}

std::vector<std::string> linesOf(const std::string& section) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a newline counts as a line: "a\nb" gives just "a", and an empty section
    // gives no lines.
    for (std::size_t lf = section.find('\n'); lf != std::string::npos;
         lf = section.find('\n', start)) {
        lines.push_back(section.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// The lines a section got after its three header rows.
std::vector<std::string> loggedLines(SectionBoard& board, int num) {
    std::lock_guard lock(board.m);
    auto lines = linesOf(board.outputs[static_cast<std::size_t>(num)]);
    // The section must have its header by now, since begin() + 3 is undefined on fewer than three
    // lines. Main and the sequencer have theirs from makeRunState on; the users get theirs during
    // the run.
    lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
}

// The seq numbers of a user's display lines, in board order.
std::vector<std::uint64_t> displayedSeqs(const std::vector<std::string>& lines,
                                         std::vector<std::string>* contents = nullptr) {
    // Groups 2, 3 and 4 are seq, type and content. Hold-back lines read ADDED TO BUFFER where
    // DISPLAY is required, so a buffered message counts only once it is shown. The content must be
    // a single word, as w1 is.
    static const std::regex display(
        R"((RECEIVED MESSAGE AND DISPLAY|DISPLAY FROM BUFFER), Timestamp \d+, Seq (\d+), Type (\w+), (\w+)$)");
    std::vector<std::uint64_t> seqs;
    for (const auto& line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, display)) {
            seqs.push_back(std::stoull(match[2]));
            if (contents) contents->push_back(match[4].str() + "/" + match[3].str());
        }
    }
    return seqs;
}

// A pipe that keeps only the size of what was drawn.
class CountingPipe final : public Terminal {
public:
    void write(std::string_view bytes) override { written += bytes.size(); }
    int windowColumns() override { return 0; }
    int reachableRows() override { return 0; }
    // Adding up sizes keeps memory flat: the thousand-message run expects at least 4001 drawings,
    // and a copy of the growing board for each would add up fast.
    void drawRows(int, std::span<const std::string_view> pieces) override {
        ++drawings;
        for (const auto piece : pieces) written += piece.size();
    }
    std::size_t drawings = 0;
    std::size_t written = 0;
};

// Users may be done before the sequencer has written its last line; waits until
// it has written all of them, so it is idle when the test goes on.
void waitForSequencer(SectionBoard& board, std::size_t entries) {
    // The sequencer logs four lines per entry, so 24 entries mean 96. Polling gives up after 2000
    // rounds of 5 ms, at least 10 s, and the assertion below then fails; it ends this helper, not
    // the calling test.
    for (int i = 0; i < 2000 && loggedLines(board, 1).size() < 4 * entries; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(loggedLines(board, 1).size(), 4 * entries);
}

// Both objects outlive the test, because threads of the run may still use them after runSimulation
// returns. The clock stands at 1700000000 s, the Timestamp that the expected lines carry.
struct RunRig {
    RunState& state = keepForever(makeRunState());
    FakeClock& clock = makeForever<FakeClock>(1'700'000'000'000'000'000);
};

TEST(Driver, TheStateAtProgramStartHoldsTwoHeadersAndEmptySlots) {
    const ColourGuard colour(false);
    const auto state = makeRunState();
    EXPECT_EQ(state->board.getAllSectionOutputString(), "\n# Main\n\n\n## Sequencer\n\n");
    for (const auto& slot : state->multicastChan) EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(state->area.has_value());
    EXPECT_EQ(userSectionTitle(0), "User  1");
    EXPECT_EQ(userSectionTitle(2), "User  3");
}

TEST(Driver, AWholeRunDisplaysEverySeqOnceAndInOrderForEveryUser) {
    const ColourGuard colour(false);
    constexpr int N = 24;
    RunRig run;
    auto& terminal = makeForever<RecordingTerminal>();
    auto& sleeper = makeForever<RecordingSleeper>();
    std::vector<MessagesQueue> messages = scenario(N, 3 * NanosPerSecond);
    messages[5].waitDuration = -NanosPerSecond;  // a clock set back: no sleep
    messages[6].waitDuration = 0;
    runSimulation(messages, run.state,
                  SimulationDeps{terminal, run.clock, sleeper, programRandom()});
    waitForSequencer(run.state.board, N);

    // The driver slept each positive pause, in order, on its own thread.
    std::vector<std::int64_t> pauses;
    for (const auto& s : sleeper.sleeps()) {
        if (s.thread == std::this_thread::get_id()) pauses.push_back(s.nanos);
    }
    // Deliveries sleep through the same sleeper on other threads, hence the filter by thread id.
    // Of the 24 entries three do not sleep: the first waits 0, entry 5 is negative and entry 6 is
    // zero. That leaves 21 pauses of 3 s.
    EXPECT_EQ(pauses, std::vector<std::int64_t>(N - 3, 3 * NanosPerSecond));

    // Main: one SENT line per entry, in scenario order.
    const auto mainLines = loggedLines(run.state.board, 0);
    ASSERT_EQ(mainLines.size(), static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        EXPECT_EQ(mainLines[static_cast<std::size_t>(i)],
                  std::string(" SUCCESS  SENT MESSAGE, Timestamp 1700000000, Type ") +
                      Types[i % 3] + ", w" + std::to_string(i + 1));
    }

    // Every user: display lines 1..N, each once, in order, with the right content;
    // everything else is a hold-back line.
    std::vector<std::uint64_t> expectedSeqs;
    std::vector<std::string> expectedContents;
    for (int i = 1; i <= N; ++i) {
        expectedSeqs.push_back(static_cast<std::uint64_t>(i));
        expectedContents.push_back("w" + std::to_string(i) + "/" + Types[(i - 1) % 3]);
    }
    for (int user = 0; user < n; ++user) {
        const auto lines = loggedLines(run.state.board, 2 + user);
        std::vector<std::string> contents;
        EXPECT_EQ(displayedSeqs(lines, &contents), expectedSeqs) << user;
        EXPECT_EQ(contents, expectedContents) << user;
        std::size_t heldBack = 0;
        for (const auto& line : lines)
            heldBack += line.find("ADDED TO BUFFER") != std::string::npos;
        // A held-back message takes two lines, one when buffered and one when displayed, so 4 held
        // back out of 24 make 28 lines.
        EXPECT_EQ(lines.size(), N + heldBack);
        const std::string header = "\n" + std::string(static_cast<std::size_t>(3 + user), '#') +
                                   " User  " + std::to_string(user + 1) + "\n\n";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check. User index 0 expects three # signs and the number 1.
        EXPECT_EQ(run.state.board.outputs[static_cast<std::size_t>(2 + user)].rfind(header, 0), 0u);
    }

    // The output starts with the announcement and the live area's first, empty
    // drawing; every later drawing is the whole board of its moment.
    std::lock_guard lock(run.state.board.m);
    EXPECT_EQ(terminal.bytes.rfind("The visualization will start now...\n", 0), 0u);
    ASSERT_GE(terminal.drawings.size(), 1u);
    EXPECT_EQ(terminal.drawings[0].pieces, std::vector<std::string>{""});
    std::string last;
    for (const auto& piece : terminal.drawings.back().pieces) last += piece + "\n";
    // The pieces are the board split at its newlines: {"a", "b", ""} joins to "a\nb\n\n", and
    // dropping one newline gives back "a\nb\n".
    last.pop_back();
    EXPECT_EQ(last, run.state.board.getAllSectionOutputString());
}

TEST(Driver, ATextHandedOverTwoSecondsAfterAVideoReachesEveryUserFirst) {
    const ColourGuard colour(false);
    RunRig run;
    auto& terminal = makeForever<RecordingTerminal>();
    // One second takes 40 ms; the video draws the shortest delay, the text the longest.
    auto& sleeper = makeForever<RecordingSleeper>(40'000'000);
    // The video needs 10 + 0 = 10 s. The text leaves 2 s later and needs 1 + 4 = 5 s, so it
    // arrives at 7 s. At 40 ms a second that is 280 ms against 400 ms, which leaves 120 ms for
    // thread scheduling.
    auto& random = makeForever<ScriptedRandom>(std::vector<std::uint64_t>{0, 0, 0, 4});
    std::vector<MessagesQueue> messages(2);
    messages[0].incomingMessage = IncomingMessage{"film", "video"};
    messages[1].incomingMessage = IncomingMessage{"note", "text"};
    messages[1].waitDuration = 2 * NanosPerSecond;
    runSimulation(messages, run.state, SimulationDeps{terminal, run.clock, sleeper, random});
    waitForSequencer(run.state.board, 2);

    for (int user = 0; user < n; ++user) {
        // Seq 2 waits in the buffer until seq 1 is shown and then follows from there. The
        // timestamps are equal because the fake clock does not move with the sleeper.
        EXPECT_EQ(loggedLines(run.state.board, 2 + user),
                  (std::vector<std::string>{
                      " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp 1700000000, Seq 2, "
                      "Type text, note",
                      " SUCCESS  RECEIVED MESSAGE AND DISPLAY, Timestamp 1700000000, Seq 1, Type "
                      "video, film",
                      " SUCCESS  DISPLAY FROM BUFFER, Timestamp 1700000000, Seq 2, Type text, "
                      "note"}))
            << user;
    }
}

TEST(Driver, ARunOnASmallWindowLeavesTheWholeFinalBoardOnceInTheHistory) {
    const ColourGuard colour(false);
    RunRig run;
    auto& terminal = makeForever<RecordingTerminal>(120, 20);
    // One second takes 20 ms, so the sequencer has written every line before the
    // users are done and the driver's final drawing is the last one.
    auto& sleeper = makeForever<RecordingSleeper>(20'000'000);
    // Output from before the run has to survive the redrawing, so it is expected as the first row
    // of the history.
    terminal.write("> yes\n");
    runSimulation(scenario(6), run.state,
                  SimulationDeps{terminal, run.clock, sleeper, programRandom()});
    waitForSequencer(run.state.board, 6);

    std::lock_guard lock(run.state.board.m);
    EXPECT_FALSE(run.state.area->truncated());
    EXPECT_EQ(terminal.drawings.back().eraseRows, 20);
    std::vector<std::string> expected{"> yes", "The visualization will start now..."};
    for (const auto& row : linesOf(run.state.board.getAllSectionOutputString())) {
        expected.push_back(row);
    }
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_EQ(terminal.screen().everything(), expected);
}

TEST(Driver, AThousandMessagesPipedAtOnceRunToTheEnd) {
    const ColourGuard colour(false);
    constexpr int N = 1000;
    RunRig run;
    auto& terminal = makeForever<CountingPipe>();
    auto& sleeper = makeForever<RecordingSleeper>(1'000'000);  // one second takes 1 ms
    runSimulation(scenario(N), run.state,
                  SimulationDeps{terminal, run.clock, sleeper, programRandom()});
    waitForSequencer(run.state.board, N);
    std::vector<std::uint64_t> expectedSeqs;
    for (int i = 1; i <= N; ++i) expectedSeqs.push_back(static_cast<std::uint64_t>(i));
    for (int user = 0; user < n; ++user) {
        EXPECT_EQ(displayedSeqs(loggedLines(run.state.board, 2 + user)), expectedSeqs);
    }
    std::lock_guard lock(run.state.board.m);
    // The bound is the first, empty drawing plus one for each of the 4000 sequencer lines; lines
    // of other sections may add more.
    EXPECT_GE(terminal.drawings, 1u + 4 * N);
}

}  // namespace
}  // namespace qvaro
