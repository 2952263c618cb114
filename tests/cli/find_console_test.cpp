/*
 * Drives runFind with short lessons, a fake terminal that keeps what is written and a clock moved
 * by hand, so that whole answers can be compared, elapsed time included. findOptions builds the
 * settings; runIt puts a console around them and hands back the status and the text, which the
 * tests then read. Status 0 goes with a run that was found, status 1 with none, whether the search
 * finished or was stopped.
 */
#include "cli/find_console.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/fakes.h"

namespace qvaro {
namespace {

// Two messages at once: under causal order the users may display them in two orders.
const char* const AtOnce = "# at once\nusers 3\n0 text A @1,0,1\n0.5 u2 text B @0,,0\n";

// Fills Options directly instead of parsing a command line; given names the three settings filled
// in here.
Options findOptions(OrderName order, SearchProperty property) {
    Options options;
    options.scenarioFile = "lesson.txt";
    options.order = order;
    options.find = property;
    options.given = {"scenario", "order", "find"};
    return options;
}

struct Ran {
    int status = -1;
    std::string written;
};

// The seed is 5 for every search, which is why a lesson that is written out carries seed 5. The
// OutputPlan is left empty, and the tests read the answer from the terminal. Unless a test passes
// its own, interrupted says no each time.
Ran runIt(
    const Options& options, std::string_view text, FakeTerminal& out, Clock& clock,
    std::function<bool()> interrupted = [] { return false; }) {
    OutputWriter files(OutputPlan{});
    const int status =
        runFind(options, text, 5, FindConsole{out, files, clock, std::move(interrupted)});
    return {status, out.written};
}

TEST(FindConsole, AFoundRunIsSaidThenWrittenAsALesson) {
    // Zero columns stand for a pipe, and a clock left standing makes the answer's time 0.0 s.
    FakeTerminal out(0);
    ManualClock clock(0);
    const Ran ran =
        runIt(findOptions(OrderName::Causal, SearchProperty::Agreement), AtOnce, out, clock);
    EXPECT_EQ(ran.status, 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(ran.written.rfind("Found under causal: a run that breaks agreement with 1 change", 0),
              0U)
        << ran.written;
    EXPECT_NE(ran.written.find("User 1's copy of A 0 s instead of 1 s"), std::string::npos);
    EXPECT_NE(ran.written.find(" Agreement broken: at place 1 "), std::string::npos);
    EXPECT_NE(ran.written.find(" in 0.0 s.\n\n# at once\n"), std::string::npos) << ran.written;
    EXPECT_NE(ran.written.find("order causal\n"), std::string::npos) << ran.written;
    EXPECT_NE(ran.written.find("seed 5\n"), std::string::npos) << ran.written;
    EXPECT_EQ(ran.written.find("Searching"), std::string::npos);
}

TEST(FindConsole, NoneIsOneParagraphAndStatusOne) {
    FakeTerminal out(0);
    ManualClock clock(0);
    const Ran ran =
        runIt(findOptions(OrderName::Agreed, SearchProperty::Agreement), AtOnce, out, clock);
    EXPECT_EQ(ran.status, 1);
    // 3,125 is 5 x 5 x 5 x 5 x 5, five values for each of the 5 knobs. The comparison is exact, so
    // no lesson may follow the sentence.
    EXPECT_EQ(ran.written,
              "Never under agreed: no choice of the lesson's 5 knobs breaks agreement: 3,125 runs, "
              "the whole space, in 0.0 s.\n");
}

// Ctrl+C ends the search where it stands, and the answer says how far it went.
TEST(FindConsole, AnInterruptedSearchSaysWhatItCovered) {
    FakeTerminal out(0);
    ManualClock clock(0);
    // interrupted says yes from the first question on, yet 16 runs are counted: the search does
    // not stop before its first run.
    const Ran ran = runIt(findOptions(OrderName::Agreed, SearchProperty::Agreement), AtOnce, out,
                          clock, [] { return true; });
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.written,
              "None found under agreed: no run breaks agreement in 16 of 3,125 runs (5 knobs) in "
              "0.0 s; the search was stopped before the end.\n");
}

// A search of more than a second shows its progress on a console, on one row
// that is cleared before the answer; through a pipe it shows none.
TEST(FindConsole, ALongSearchShowsItsProgressOnAConsoleOnly) {
    for (const int columns : {80, 0}) {
        FakeTerminal out(columns);
        // Three readings after the first, the clock has moved 1.2 s, past the second after which
        // progress is due.
        ManualClock clock(0, 400'000'000);  // each reading 0.4 s later
        const Ran ran =
            runIt(findOptions(OrderName::Agreed, SearchProperty::Agreement), AtOnce, out, clock);
        EXPECT_EQ(ran.status, 1);
        if (columns == 0) {
            EXPECT_EQ(ran.written.find("Searching"), std::string::npos);
            continue;
        }
        EXPECT_EQ(ran.written.rfind("\rSearching: ", 0), 0U) << ran.written;
        EXPECT_NE(ran.written.find(" of 3,125 runs (Ctrl+C stops)\x1b[K"), std::string::npos);
        // The last clearing sequence is 4 characters long (carriage return, escape, [ and K), so
        // the text from cleared + 4 on is the answer itself.
        const std::size_t cleared = ran.written.rfind("\r\x1b[K");
        ASSERT_NE(cleared, std::string::npos);
        EXPECT_EQ(ran.written.substr(cleared + 4).rfind("Never under agreed", 0), 0U);
    }
}

TEST(FindConsole, ASpeedChangesNothingAndSaysSo) {
    FakeTerminal out(0);
    ManualClock clock(0);
    Options options = findOptions(OrderName::Causal, SearchProperty::Agreement);
    options.speed = 4;
    const Ran ran = runIt(options, AtOnce, out, clock);
    EXPECT_EQ(ran.status, 0);
    const std::size_t said =
        ran.written.find("A search is computed, not played: --speed 4 changes nothing.");
    ASSERT_NE(said, std::string::npos) << ran.written;
    EXPECT_LT(said, ran.written.find("\nFound under causal: ")) << ran.written;
}

TEST(FindConsole, LossesAreSearchedUnderTheSequencerOnly) {
    Options options = findOptions(OrderName::Fifo, SearchProperty::Progress);
    options.findLosses = true;
    const auto error = findSettingsConflict(options);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(
        error->message.rfind("option --find-losses: expected no lost copy (x) with order fifo", 0),
        0U)
        << error->message;
    options.order = OrderName::Sequencer;
    EXPECT_FALSE(findSettingsConflict(options).has_value());

    FakeTerminal out(0);
    ManualClock clock(0);
    // One lost copy is enough to break progress; the lesson found writes it as x in User 1's
    // place.
    const Ran ran = runIt(options, "users 2\n0 text Q\n", out, clock);
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.written.find("User 1's copy of Q lost instead of "), std::string::npos)
        << ran.written;
    EXPECT_NE(ran.written.find("0 text Q @x\n"), std::string::npos) << ran.written;
}

}  // namespace
}  // namespace qvaro
