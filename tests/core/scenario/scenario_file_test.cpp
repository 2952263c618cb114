/*
 * Checks a text format for scenarios from both sides: text is read into a Scenario or refused with
 * an exact line, column and message, and a Scenario is written out and read back unchanged. Tables
 * of good, bad and unfit cases drive three parameterised suites, and single tests cover setup
 * lines, replies, crash lines and the exact written text. Expected scenarios are built by small
 * helpers that imitate the reader's timestamps, so whole scenarios can be compared at once. Most
 * round trips run the same way: build or parse, format, parse again, then compare both the
 * scenario and the text.
 */
#include "core/scenario/scenario_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qvaro {

// Failing comparisons show the scenarios line by line.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    // GoogleTest finds this function through the namespace of Scenario, so it has to stay in qvaro
    // and outside the unnamed namespace below.
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        // The word is cut to 40 bytes because some cases hold words of 65,536 bytes. The full size
        // is printed beside it, so two long words that differ only in length can still be told
        // apart.
        const MessagesQueue& m = scenario.messages[k];
        *out << "\n  " << m.waitDuration << "ns @" << m.timestamp << " "
             << m.incomingMessage.messageType << " [" << m.incomingMessage.message.substr(0, 40)
             << "] (" << m.incomingMessage.message.size() << " bytes) plans:";
        // The list of plans may be shorter than the list of messages: typedScenario clears it and
        // one test below cuts it to three lists for four messages. Without this check, printing
        // such a scenario would read past the end.
        if (k < scenario.copies.size()) {
            for (const CopyPlan& plan : scenario.copies[k])
                *out << " " << static_cast<int>(plan.kind) << "/" << plan.extraSeconds;
        }
    }
    // Faults are kept apart from the messages, so they are printed after them, each with the
    // number of messages that come before it.
    for (const ProcessFault& fault : scenario.faults) {
        *out << "\n  " << (fault.kind == ProcessFault::Kind::Crash ? "crash " : "restart ")
             << fault.process << " after " << fault.after << " " << fault.waitDuration << "ns";
    }
}

namespace {

using namespace std::string_literals;

// Pauses and timestamps are counted in nanoseconds, so a pause of 2.5 in a file is 2'500'000'000
// here and 86400 * Second is the longest single pause.
constexpr std::int64_t Second = 1'000'000'000;
// Stands for an empty place in an @ field, as in "@,x", where the first user's delay is left open
// and the second copy is lost.
const CopyPlan Drawn{CopyPlan::Kind::Drawn, 0};
const CopyPlan Lost{CopyPlan::Kind::Lost, 0};
// Takes whole seconds, not nanoseconds like the pauses. The reader accepts 0 to 4; one test passes
// 9 on purpose to see it brought back to 4.
CopyPlan fixed(int seconds) { return CopyPlan{CopyPlan::Kind::Fixed, seconds}; }

// One message row of a table. Rows are filled by position, so the order of the fields is part of
// every table below: {0, "text", "Hi", {}, 1} needs the empty braces to reach the sender. New
// fields belong at the end, with a default.
struct Line {
    // Nanoseconds since the row before. It may be negative in cases for sanitiseForFile, which
    // imitate a clock that was set back.
    std::int64_t pause;
    const char* type;
    std::string content;
    // Write the list as the reader gives it, without Drawn entries at its end: "@1,," is read as
    // one fixed delay, not as three plans.
    std::vector<CopyPlan> plans = {};
    // 0 is Main and 1 to 9 are u1 to u9.
    int sender = 0;
    // -1 means that the line fixes no extra delay for the uplink. 0 is a different value: "u9+0"
    // fixes the delay at zero seconds.
    int uplinkExtra = -1;
};

// A scenario as the reader gives it: timestamps are the sum of the pauses.
Scenario scenarioOf(const std::vector<Line>& lines) {
    // Every pause is added to the clock, also that of a message later turned into a reply. A test
    // that sets replyTo afterwards has to pass the scenario through withReadTimestamps, as
    // withFaults does.
    Scenario scenario;
    std::int64_t elapsed = 0;
    for (const Line& line : lines) {
        // The pause is added before the message is made, so a timestamp includes the message's own
        // pause: pauses of 0, 1 and 2 seconds give timestamps of 0, 1 and 3 seconds.
        elapsed += line.pause;
        MessagesQueue message{IncomingMessage{line.content, line.type}, line.pause, elapsed};
        message.sender = line.sender;
        message.uplinkExtra = line.uplinkExtra;
        scenario.messages.push_back(std::move(message));
        // Each message gets a list, even an empty one, because the reader's result has as many
        // lists as messages and the comparison would fail on a shorter outer list.
        scenario.copies.push_back(line.plans);
    }
    return scenario;
}

// The same scenario with the timestamps the reader would give it: the pauses of
// the messages (replies aside) and faults up to each message.
Scenario withReadTimestamps(Scenario scenario) {
    // Plays the reader's clock again over messages and faults together. The faults must be sorted
    // by their place, since nextFault only moves forward.
    std::int64_t elapsed = 0;
    std::size_t nextFault = 0;
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        // A fault's `after` is the number of messages before it, so the faults in front of the
        // message at index k are those with after <= k. Two faults with after 1 are both added
        // before the second message. Faults behind the last message are left out, as no timestamp
        // depends on them.
        for (; nextFault < scenario.faults.size() && scenario.faults[nextFault].after <= k;
             ++nextFault)
            elapsed += scenario.faults[nextFault].waitDuration;
        MessagesQueue& message = scenario.messages[k];
        // A reply's pause runs from a display and not from the line before, so the reply takes the
        // clock as it stands and leaves it unchanged for the next message.
        if (message.replyTo != 0) {
            message.timestamp = elapsed;
        } else {
            elapsed += message.waitDuration;
            message.timestamp = elapsed;
        }
    }
    return scenario;
}

// Short names keep the fault rows readable: {Crash, 2, Second, 1} is kind, process, pause in
// nanoseconds and the number of messages before it.
constexpr auto Crash = ProcessFault::Kind::Crash;
constexpr auto Restart = ProcessFault::Kind::Restart;

// The scenario with faults, timed as the reader would time them.
Scenario withFaults(Scenario scenario, std::vector<ProcessFault> faults) {
    // The faults have to be in place before the clock is replayed, because their pauses shift the
    // timestamps of the messages behind them.
    scenario.faults = std::move(faults);
    return withReadTimestamps(std::move(scenario));
}

// For text that is expected to be good. It passes no place for setup lines, which may still stand
// in the text: the round trips with seed 7 rely on that. The default of three users refuses u4 and
// a fourth delay, so tests with higher users pass 9.
Scenario parsed(std::string_view text, int users = 3) {
    auto result = parseScenario(text, users);
    if (auto* error = std::get_if<ScenarioError>(&result)) {
        // This failure does not end the test. The caller goes on with an empty scenario, so a
        // second failure from its comparison usually follows; the line, column and message printed
        // here are the cause.
        ADD_FAILURE() << "unexpected error " << error->line << ":" << error->column << ": "
                      << error->expected;
        return {};
    }
    return std::get<Scenario>(result);
}

// Test names from the case tables.
struct NameOfCase {
    // A template, so that one functor serves the good, the bad and the sanitising table. It needs
    // nothing but a field called name.
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& testCase) const {
        // GoogleTest accepts only letters, digits and underscores here and wants each name once
        // per suite, so a new row needs a name of its own without blanks or hyphens.
        return testCase.param.name;
    }
};

// A word of exactly the permitted size. It stands above the tables because objects in one source
// file are initialised in the order of their definitions, and the tables copy it while they are
// built.
const std::string LongestWord(MaxWordBytes, 'w');

// ---------------------------------------------------------------------------
// Good files and the scenario each gives.

struct GoodCase {
    // Becomes the last part of the test's name through NameOfCase, and is what PrintTo shows.
    const char* name;
    std::string text;
    Scenario expected;
    // Upper limit for senders, processes and delays while reading. Only a row that goes beyond u3
    // has to set it, as the one with u9 does.
    int users = 3;
};

// Keeps a failure report short. The parameter itself may hold a line of a megabyte, and the name
// is enough to find the row.
void PrintTo(const GoodCase& testCase, std::ostream* out) { *out << testCase.name; }

// Bytes outside ASCII are written as hex escapes. An escape takes every hex digit that follows, so
// a literal is split where the next letter is one of a to f, as between \xB8 and d. The pauses
// show the scale: 0.001 gives 1'000'000 and 0.000000001 gives 1. In the last row the 7 bytes of "0
// text ", the word and the padding come to exactly MaxLineBytes, the longest line still accepted.
const GoodCase GoodCases[] = {
    {"OneLineWithoutLineEnd", "0 text Hello", scenarioOf({{0, "text", "Hello"}})},
    {"TypesInAnyCase", "0 TEXT a\n1 Image b\n2 vIdEo c\n0 \xC4\xB0MAGE d\n",
     scenarioOf({{0, "text", "a"},
                 {1 * Second, "image", "b"},
                 {2 * Second, "video", "c"},
                 {0, "image", "d"}})},
    {"Pauses",
     "0 text a\n2.5 text b\n0.001 text c\n0.000000001 text d\n86400 text e\n007 text f\n"
     "86400.000000000 text g\n1.10 text h\n",
     scenarioOf({{0, "text", "a"},
                 {2'500'000'000, "text", "b"},
                 {1'000'000, "text", "c"},
                 {1, "text", "d"},
                 {86400 * Second, "text", "e"},
                 {7 * Second, "text", "f"},
                 {86400 * Second, "text", "g"},
                 {1'100'000'000, "text", "h"}})},
    {"ContentAbsentIsEmptyWord", "0 video\n1 image   \n",
     scenarioOf({{0, "video", ""}, {1 * Second, "image", ""}})},
    {"ContentTakenAsWritten",
     "0 text #hash\n0 text @at\n0 text \xC3\x9Cn\xC3\xAF\xC3\xA7\xC3\xB8"
     "d\xC3\xA9\n"
     "0 text \xEF\xBF\xBD\n0 text a\xEF\xBB\xBF"
     "b\n0 text \xF0\x9F\x90\x88\n",
     scenarioOf({{0, "text", "#hash"},
                 {0, "text", "@at"},
                 {0, "text",
                  "\xC3\x9Cn\xC3\xAF\xC3\xA7\xC3\xB8"
                  "d\xC3\xA9"},
                 {0, "text", "\xEF\xBF\xBD"},
                 {0, "text",
                  "a\xEF\xBB\xBF"
                  "b"},
                 {0, "text", "\xF0\x9F\x90\x88"}})},
    {"EveryKindOfBlankSeparates",
     "\t0\ttext\xC2\xA0"
     "a\r\n1\xE3\x80\x80image\xC2\x85"
     "b\xE2\x80\xA8\v\f\r\n"
     "2\xE2\x80\x80video\xE2\x80\xAF"
     "c\n",
     scenarioOf({{0, "text", "a"}, {1 * Second, "image", "b"}, {2 * Second, "video", "c"}})},
    {"BomCrLfCommentsAndBlankLines",
     "\xEF\xBB\xBF# a demo\r\n\r\n   # indented comment\r\n0 text Hello\r\n \t\r\n#0 text no\r\n"
     "3 video Cat\r\n",
     scenarioOf({{0, "text", "Hello"}, {3 * Second, "video", "Cat"}})},
    {"CopyPlans", "0 video Cat @4,0,2\n0 text a @,x\n0 text b @1,,\n0 text c @X\n0 text d @,,3\n",
     scenarioOf({{0, "video", "Cat", {fixed(4), fixed(0), fixed(2)}},
                 {0, "text", "a", {Drawn, Lost}},
                 {0, "text", "b", {fixed(1)}},
                 {0, "text", "c", {Lost}},
                 {0, "text", "d", {Drawn, Drawn, fixed(3)}}})},
    {"Senders", "0 u1 text Hi\n1 U2+3 image Pic @1,2\n0 MAIN video V\n2 u9+0 text\n0 text u2\n",
     scenarioOf({{0, "text", "Hi", {}, 1},
                 {1 * Second, "image", "Pic", {fixed(1), fixed(2)}, 2, 3},
                 {0, "video", "V"},
                 {2 * Second, "text", "", {}, 9, 0},
                 {0, "text", "u2"}}),
     9},
    {"LongestWordAndLongestLine",
     "0 text " + LongestWord + "\n0 text " + LongestWord +
         std::string(MaxLineBytes - 7 - MaxWordBytes, ' ') + "\n",
     scenarioOf({{0, "text", LongestWord}, {0, "text", LongestWord}})},
};

// Holds no state; it only gives the cases a suite of their own with GoodCase as the parameter.
class GoodFile : public testing::TestWithParam<GoodCase> {};

// Three checks build on each other: the text gives the expected scenario, the saved text gives the
// same scenario again, and saving that once more gives the same text. The first text and the saved
// one may differ, since comments are dropped and "U2+3" is written in lower case.
TEST_P(GoodFile, GivesItsScenarioAndSurvivesASaveAndLoad) {
    const int users = GetParam().users;
    const Scenario scenario = parsed(GetParam().text, users);
    // The expected side is built by code and has no places in a file, so this works only while the
    // comparison of scenarios leaves out the line and column of senders and processes.
    EXPECT_EQ(scenario, GetParam().expected);

    // With nullopt no seed line is written, so the saved text begins with the comment header.
    const std::string saved = formatScenario(scenario, std::nullopt);
    // The text is read with the row's own number of users, or u9 would be refused the second time.
    // Only 2,000 bytes are shown on failure, as one row saves two words of 65,536 bytes.
    EXPECT_EQ(parsed(saved, users), scenario) << saved.substr(0, 2000);
    EXPECT_EQ(formatScenario(parsed(saved, users), std::nullopt), saved);
}

// Gives names such as Cases/GoodFile.GivesItsScenarioAndSurvivesASaveAndLoad/Pauses, which can be
// used in a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, GoodFile, testing::ValuesIn(GoodCases), NameOfCase{});

// Setup lines name long options and their values, before the first message; a
// saved scenario writes them first and reads them back.
TEST(ScenarioSetup, SetupLinesAreReadBeforeTheFirstMessageAndWrittenFirst) {
    std::vector<SetupLine> setup;
    // Nine users are passed so that the five delays on the message line fit. The call covers each
    // setup name but order, with a comment before them and a tab in front of one.
    auto result = parseScenario(
        "# A lesson\nseed 7\n\tusers 5\nloss 0.2\nrecover\n"
        "resend-after 10\nstandby Careless\n0 text hi @1,2,3,4,0\n",
        9, &setup);
    ASSERT_TRUE(std::holds_alternative<Scenario>(result));
    // Values are kept as written, as text: 0.2 is not turned into a number and Careless keeps its
    // capital. recover is a flag and has no value.
    const std::vector<SetupLine> expected = {{"seed", "7"},          {"users", "5"},
                                             {"loss", "0.2"},        {"recover", ""},
                                             {"resend-after", "10"}, {"standby", "Careless"}};
    EXPECT_EQ(setup, expected);
    EXPECT_EQ(setup[1].line, 3u);
    EXPECT_EQ(setup[1].valueColumn, 8u);
    // recover has no value to point at, and its column is then 1 and not the one behind the word.
    EXPECT_EQ(setup[3].valueColumn, 1u);
    EXPECT_EQ(std::get<Scenario>(result).copies[0].size(), 5u);
    // "seed random" is a value the command line takes too.
    setup.clear();
    // The setup list was emptied first, so the comparison that follows sees the entries of this
    // text alone.
    ASSERT_TRUE(
        std::holds_alternative<Scenario>(parseScenario("seed random\n0 text a\n", 3, &setup)));
    EXPECT_EQ(setup, (std::vector<SetupLine>{{"seed", "random"}}));

    const Scenario scenario = scenarioOf({{0, "text", "hi", {fixed(1)}}});
    const std::string saved = formatScenario(scenario, expected);
    // Everything before the "# qvaro" header must be the setup lines, in the order given and
    // without a blank line between. If the header were missing, find would return npos, the whole
    // text would be compared and the check would fail.
    EXPECT_EQ(saved.substr(0, saved.find("# qvaro")),
              "seed 7\nusers 5\nloss 0.2\nrecover\nresend-after 10\nstandby Careless\n");
    setup.clear();
    // Shows that the setup lines are not part of the Scenario: it equals one that was built
    // without them, and they come back through the separate list.
    EXPECT_EQ(std::get<Scenario>(parseScenario(saved, 3, &setup)), scenario);
    EXPECT_EQ(setup, expected);
}

// ---------------------------------------------------------------------------
// Bad files and the exact error for each.

struct BadCase {
    // Names the fault and not the place, since the place is checked by the two numbers below.
    const char* name;
    std::string text;
    // Counted from 1, with comment lines and blank lines included.
    std::size_t line;
    // Counted from 1. Where a word is wrong it is the column of the fault, and where a word is
    // missing it is the column behind the last word: "0 \r\n" lacks its type at column 2.
    std::size_t column;
    // The complete message, compared letter by letter. A change of wording in the reader has to be
    // made here as well.
    std::string expected;
    // Also shapes the message: with one user it says "the run has 1 user" and "at most 1 delay",
    // so some rows set 1 to check the singular.
    int users = 3;
};

void PrintTo(const BadCase& testCase, std::ostream* out) { *out << testCase.name; }

// Messages that several rows share. They stand above the table for the same reason as LongestWord:
// the rows copy them when the table is initialised.
const std::string GeneralPause = "expected a pause in seconds (like 0, 2 or 2.5)";
const std::string NegativePause = "expected a pause of 0 seconds or more, without a minus";
const std::string AboveDay = "expected a pause of at most 86400 seconds (one day)";
const std::string BadDelay =
    "expected a delay of 0 to 4 whole seconds or x (a lost copy) for each user, like @4,0,x";
const std::string NoMessage = "expected at least one message line, like \"0 text Hello\"";
const std::string SecondWord =
    "expected the line to end after one word of content (or an @ field like @4,0,2)";

// 100,000 days of pauses and then one more second.
std::string overlongScenario() {
    std::string text = "0 text a\n";
    for (int k = 0; k < 100000; ++k) text += "86400 text a\n";
    return text + "1 text a\n";
}

// 100,000 days of pauses, crash lines' among them, and then `last`.
std::string overlongWithCrashLines(const std::string& last) {
    std::string text = "0 text a\n";
    // u1 must crash and restart in turn, or the reader would report its state before the total is
    // reached. The last k is 99998, an even number, so u1 ends down; a crash given as `last`
    // therefore names another user.
    for (int k = 0; k < 99999; ++k) text += k % 2 == 0 ? "86400 crash u1\n" : "86400 restart u1\n";
    return text + "86400 text a\n" + last;
}

// Written for the default of three users. Rows with another number spell out their own range.
const std::string CrashedRange =
    "expected a process after crash: u1 to u3 (the run has 3 users) or sequencer";
const std::string RestartedRange = "expected a user after restart: u1 to u3 (the run has 3 users)";
const std::string TooLongInAll =
    "expected a shorter pause: all pauses together may come to at most 100,000 days";

// The answer to an unknown first word at the top of the file. A misspelt setting and a setting in
// capitals get the same message, since these names are matched in lower case only.
const std::string SetupNames =
    "expected a setup line (seed, users, loss, recover, resend-after, order or standby) or a "
    "message line that begins with its pause";

// Each row pins the first fault in reading order, even where a second follows: "0 texts caf\xFF"
// reports the type and not the byte. Columns point into the field: in "0 text a @1,,04" the @
// stands in column 10 and the bad delay 04 in column 14. The row with the NUL byte needs the s
// suffix, as a plain literal would end there. A word starts at column 8 after "0 text ", so the
// first byte too many of an overlong word is at 8 + MaxWordBytes.
const BadCase BadCases[] = {
    // Replies.
    {"ReplyFirst", "re 1 0 u1 text a\n", 1, 1,
     "expected a message before the first reply: re N answers message N"},
    {"ReplyToALaterMessage", "0 text a\nre 2 1 u1 text b\n", 2, 4,
     "expected the number of an earlier message (1 to 1) after re"},
    {"ReplyToNothing", "0 text a\nre 0 1 u1 text b\n", 2, 4,
     "expected the number of an earlier message (1 to 1) after re"},
    {"ReplyFromMain", "0 text a\nre 1 1 text b\n", 2, 8,
     "expected a user who replies, from u1 to u3 (the run has 3 users): Main displays nothing"},
    {"ReplyWithoutItsMessage", "0 text a\nre 1\n", 2, 5,
     "expected a pause, a sender and a type after re N"},
    // Setup lines.
    {"UnknownSetting", "speed 5\n0 text a\n", 1, 1, SetupNames},
    {"SettingInCapitals", "Seed 7\n0 text a\n", 1, 1, SetupNames},
    {"SettingTwice", "seed 7\n# again\nseed 8\n0 text a\n", 3, 1,
     "expected each setting once: seed is set on line 1"},
    {"BadSeed", "seed -7\n0 text a\n", 1, 6,
     "expected a whole number from 0 to 18446744073709551615, or \"random\""},
    {"BadUsers", "users 10\n0 text a\n", 1, 7, "expected a whole number of users from 1 to 9"},
    {"BadLoss", "loss 1\n0 text a\n", 1, 6,
     "expected a probability of loss from 0 up to, not including, 1"},
    {"BadResendAfter", "recover\nresend-after 0.01\n0 text a\n", 2, 14,
     "expected a timeout in seconds from 0.1 to 86400"},
    {"SettingWithoutValue", "seed\n0 text a\n", 1, 5, "expected a value after seed"},
    {"FlagWithValue", "recover yes\n0 text a\n", 1, 9,
     "expected the line to end after recover (it takes no value)"},
    {"SettingWithTwoValues", "users 2 3\n0 text a\n", 1, 9,
     "expected the line to end after the value of users"},
    {"SettingAfterTheFirstMessage", "0 text a\nseed 7\n", 2, 1,
     "expected seed before the first message: setup lines come first"},
    {"OnlySettings", "seed 7\nusers 2\n", 3, 1, NoMessage},
    // Standby lines: a takeover by name, and a standby that neither crashes nor restarts.
    {"StandbyOfNoKnownKind", "standby eager\n0 text a\n", 1, 9,
     "expected a takeover: careful or careless"},
    {"StandbyWithoutItsKind", "standby\n0 text a\n", 1, 8, "expected a value after standby"},
    {"StandbyTwice", "standby careful\nstandby careless\n0 text a\n", 2, 1,
     "expected each setting once: standby is set on line 1"},
    {"StandbyAfterTheFirstMessage", "0 text a\nstandby careful\n", 2, 1,
     "expected standby before the first message: setup lines come first"},
    {"CrashOfTheStandby", "standby careful\n0 text a\n1 crash standby\n", 3, 9,
     "expected a user or the sequencer after crash: a standby does not crash, it takes over "
     "once"},
    {"RestartOfTheStandby", "0 text a\n1 restart Standby\n", 2, 11,
     "expected a user after restart: a standby does not crash, so it does not restart", 1},
    {"SecondTakeover", "standby careless\n0 crash sequencer\n1 text a\n2 crash sequencer\n", 4, 9,
     "expected a crash of a process that is up: the sequencer is down since line 2: a standby "
     "takes over once"},

    // Characters a scenario file may not hold, wherever they stand.
    {"InvalidUtf8", "0 text caf\xC3(\n", 1, 11,
     "expected UTF-8 text, found the byte 0xC3 that is not part of a valid UTF-8 character"},
    {"InvalidUtf8InComment", "# \xFF\n0 text a\n", 1, 3,
     "expected UTF-8 text, found the byte 0xFF that is not part of a valid UTF-8 character"},
    {"SurrogateIsInvalid", "0 text \xED\xA0\x80\n", 1, 8,
     "expected UTF-8 text, found the byte 0xED that is not part of a valid UTF-8 character"},
    {"NulByte", "0 text a\0b\n"s, 1, 9, "expected text, found a NUL byte"},
    {"EscapeInWord", "0 text a\x1B[31m\n", 1, 9,
     "expected text, found the control character U+001B"},
    {"C1ControlInWord", "0 text a\xC2\x9B\n", 1, 9,
     "expected text, found the control character U+009B"},
    {"DeleteInComment", "# a\x7F\n", 1, 4, "expected text, found the control character U+007F"},
    {"BomOnlyAtTheVeryStart",
     "0 text a\n\xEF\xBB\xBF"
     "1 text b\n",
     2, 1, GeneralPause},
    // Fields beyond the content word.
    {"SecondWordOfContent", "0 text hello world\n", 1, 14, SecondWord},
    {"TrailingComment", "0 text hello #note\n", 1, 14, SecondWord},
    {"FifthField", "0 text a @1 b\n", 1, 13, "expected the line to end after the @ field"},
    // Pauses.
    {"NegativePause", "0 text a\n-1 text b\n", 2, 1, NegativePause},
    {"NegativeZero", "-0 text a\n", 1, 1, NegativePause},
    {"NaNPause", "0 text a\nNaN text b\n", 2, 1,
     "expected a pause in seconds (like 0, 2 or 2.5), not NaN"},
    {"InfinitePause", "0 text a\ninf text b\n", 2, 1, AboveDay},
    {"NegativeInfinitePause", "0 text a\n-Infinity text b\n", 2, 1, NegativePause},
    {"TooManyDecimals", "0 text a\n1.1234567891 text b\n", 2, 12,
     "expected at most 9 decimals (a pause is kept to the nanosecond)"},
    {"AboveADay", "0 text a\n86400.000000001 text b\n", 2, 1, AboveDay},
    {"FarAboveADayWithManyDecimals", "0 text a\n99999999999999999999.1234567891 text b\n", 2, 1,
     AboveDay},
    {"Exponent", "0 text a\n1e3 text b\n", 2, 1, GeneralPause},
    {"DecimalComma", "0 text a\n2,5 text b\n", 2, 1, GeneralPause},
    {"PlusSign", "0 text a\n+2 text b\n", 2, 1,
     "expected a pause without a plus (like 0, 2 or 2.5)"},
    {"NoDigitBeforePoint", "0 text a\n.5 text b\n", 2, 1,
     "expected a digit before the decimal point (like 0.5)"},
    {"NoDigitAfterPoint", "0 text a\n5. text b\n", 2, 2,
     "expected a digit after the decimal point (like 2.5)"},
    {"TypeFirst", "text Hello\n", 1, 1, GeneralPause},
    {"FirstPauseNotZero", "# comment\n2 text a\n", 2, 1,
     "expected 0 as the first message's pause (nothing comes before it)"},
    {"PausesTooLongInAll", overlongScenario(), 100002, 1,
     "expected a shorter pause: all pauses together may come to at most 100,000 days"},
    // Types.
    {"NoType", "0\n", 1, 2, "expected a message type (text, image or video) after the pause"},
    {"NoTypeCrLf", "0 \r\n", 1, 2,
     "expected a message type (text, image or video) after the pause"},
    {"UnknownType", "0 end a\n", 1, 3, "expected a message type: text, image or video"},
    {"FaultBeforeBadByteComesFirst", "0 texts caf\xFF\n", 1, 3,
     "expected a message type: text, image or video"},
    // @ fields.
    {"DelayAboveFour", "0 text a @5\n", 1, 11, BadDelay},
    {"DelayWithFraction", "0 text a @1.5\n", 1, 11, BadDelay},
    {"DelayTwoDigits", "0 text a @1,,04\n", 1, 14, BadDelay},
    {"DelayNegative", "0 text a @-1\n", 1, 11, BadDelay},
    {"DelayWord", "0 text a @4,lost\n", 1, 13, BadDelay},
    {"FieldAfterTheAtField", "0 text a @ @1\n", 1, 12,
     "expected the line to end after the @ field"},
    {"WordLikeAnAtFieldThenAnotherWord", "0 text @1,2 x\n", 1, 13,
     "expected the line to end after one word of content (or an @ field like @4,0,2)"},
    {"AtWithOnlyCommas", "0 text a @,,\n", 1, 10,
     "expected at least one delay after @ (like @4,0,2)"},
    {"MoreDelaysThanUsers", "0 text a @1,2,3,4\n", 1, 17,
     "expected at most 3 delays after @, one per user"},
    {"MoreDelaysThanOneUser", "0 text a @,2\n", 1, 12,
     "expected at most 1 delay after @, one per user", 1},
    {"MoreDelaysThanUsersBeforeBadOne", "0 text a @1,2,3,9\n", 1, 17,
     "expected at most 3 delays after @, one per user"},
    // No message at all: the error stands at the end of the file.
    {"EmptyFile", "", 1, 1, NoMessage},
    {"OnlyByteOrderMark", "\xEF\xBB\xBF", 1, 1, NoMessage},
    {"OnlyCommentsAndBlankLines", "# a\n\n  \t\n", 4, 1, NoMessage},
    {"CommentWithoutLineEnd", "# a", 1, 4, NoMessage},
    // Senders.
    {"SenderAboveTheUsers", "0 u4 text a\n", 1, 3,
     "expected a sender from u1 to u3 (the run has 3 users) or main"},
    {"SenderOfOneUserRun", "0 text a\n1 u2 text b\n", 2, 3,
     "expected a sender from u1 to u1 (the run has 1 user) or main", 1},
    {"SenderZero", "0 u0 text a\n", 1, 3,
     "expected a sender from u1 to u3 (the run has 3 users) or main"},
    {"UplinkExtraTooLarge", "0 u2+5 text a\n", 1, 6,
     "expected the uplink's extra delay after +: 0 to 4 whole seconds"},
    {"UplinkExtraMissing", "0 u2+ text a\n", 1, 6,
     "expected the uplink's extra delay after +: 0 to 4 whole seconds"},
    {"MainWithAnUplink", "0 main+1 text a\n", 1, 3,
     "expected main alone: Main hands its messages over at once"},
    {"SenderWithoutType", "0 u1\n", 1, 5,
     "expected a message type (text, image or video) after the sender"},
    {"SenderThenBadType", "0 u1 memo a\n", 1, 6, "expected a message type: text, image or video"},
    {"FieldAfterPlansWithSender", "0 u1 text a @1 b\n", 1, 16,
     "expected the line to end after the @ field"},
    // Sizes.
    {"WordTooLong", "0 text " + LongestWord + "w\n", 1, 8 + MaxWordBytes,
     "expected the word to end here: a word holds at most 65,536 bytes"},
    {"PauseTooLong", std::string(MaxWordBytes + 1, '0') + " text a\n", 1, 1 + MaxWordBytes,
     "expected the word to end here: a word holds at most 65,536 bytes"},
    {"LineTooLong", "0 text a" + std::string(MaxLineBytes, ' ') + "\n", 1, MaxLineBytes + 1,
     "expected the line to end here: a line holds at most 1,048,576 bytes"},
    {"LineTooLongBeforeBadByte", "0 text a" + std::string(MaxLineBytes, ' ') + "\xFF\n", 1,
     MaxLineBytes + 1, "expected the line to end here: a line holds at most 1,048,576 bytes"},
    {"LongCommentLine", "#" + std::string(MaxLineBytes, '#') + "\n0 text a\n", 1, MaxLineBytes + 1,
     "expected the line to end here: a line holds at most 1,048,576 bytes"},

    // Crash lines: the process, at the end of crash or restart when it is missing.
    {"CrashWithoutProcess", "0 text a\n1 crash\n", 2, 8, CrashedRange},
    {"RestartWithoutUser", "0 text a\n1 crash u1\n2 RESTART \r\n", 3, 10, RestartedRange},
    {"CrashOfAUserAboveTheUsers", "0 text a\n1 crash u4\n", 2, 9, CrashedRange},
    {"CrashOfUserZero", "0 text a\n1 crash u0\n", 2, 9, CrashedRange},
    {"CrashOfUserTen", "0 text a\n1 crash u10\n", 2, 9, CrashedRange},
    {"CrashOfMain", "0 text a\n1 crash main\n", 2, 9, CrashedRange},
    {"CrashOfAUserWithAnUplink", "0 text a\n1 crash u1+2\n", 2, 9, CrashedRange},
    {"RestartOfAUserAboveTheUsers", "0 text a\n1 restart u2\n", 2, 11,
     "expected a user after restart: u1 to u1 (the run has 1 user)", 1},
    {"RestartOfTheSequencer", "0 crash sequencer\n1 restart Sequencer\n", 2, 11,
     "expected a restart of a user: the sequencer does not come back once it has crashed"},
    // Crash lines: only a process that is up crashes, only a user that is down restarts.
    {"RestartOfAUserThatNeverCrashed", "0 text a\n1 restart u2\n", 2, 11,
     "expected a restart of a user that is down: u2 is up"},
    {"RestartTwice", "0 text a\n1 crash u2\n# c\n2 restart u2\n3 restart u2\n", 5, 11,
     "expected a restart of a user that is down: u2 is up since line 4"},
    {"CrashTwice", "0 text a\n1 crash u2\n2 text b\n3 crash U2\n", 4, 9,
     "expected a crash of a process that is up: u2 is down since line 2"},
    {"SequencerCrashesTwice", "0 text a\n1 crash sequencer\n2 crash SEQUENCER\n", 3, 9,
     "expected a crash of a process that is up: the sequencer is down since line 2"},
    {"StateFaultBeforeAFieldTooMany", "0 crash u1\n1 crash u1 u2\n", 2, 9,
     "expected a crash of a process that is up: u1 is down since line 1"},
    // Crash lines: nothing after the process.
    {"FieldAfterTheProcess", "0 text a\n1 crash u1 now\n", 2, 12,
     "expected the line to end after the process"},
    {"AtFieldAfterTheSequencer", "0 text a\n1 crash sequencer @1\n", 2, 19,
     "expected the line to end after the process"},
    // Crash lines: their pauses, read and bounded as messages' are.
    {"FirstCrashPauseNotZero", "seed 7\n2 crash u1\n0 text a\n", 2, 1,
     "expected 0 as the first crash's pause (nothing comes before it)"},
    {"FirstRestartPauseNotZero", "# c\n1 restart u1\n", 2, 1,
     "expected 0 as the first restart's pause (nothing comes before it)"},
    {"NegativeCrashPause", "0 text a\n-1 crash u1\n", 2, 1, NegativePause},
    {"CrashPauseAboveADay", "0 text a\n86400.5 crash u1\n", 2, 1, AboveDay},
    {"NoDigitAfterPointOfARestart", "0 crash u1\n2. restart u1\n", 2, 2,
     "expected a digit after the decimal point (like 2.5)"},
    {"PauseFaultBeforeProcessFault", "0 text a\n1e3 crash u0\n", 2, 1, GeneralPause},
    {"CrashWithoutPause", "crash u1\n0 text a\n", 1, 1, GeneralPause},
    {"RestartWithoutPauseLater", "0 text a\nrestart u1\n", 2, 1, GeneralPause},
    {"TooLongInAllAtACrashLine", overlongWithCrashLines("1 crash u2\n"), 100002, 1, TooLongInAll},
    {"TooLongInAllWithCrashLinesAtAMessage", overlongWithCrashLines("0.000000001 text b\n"), 100002,
     1, TooLongInAll},
    // Crash lines: they end the setup lines, but a reply still needs a message.
    {"SettingAfterAFirstCrashLine", "0 crash u1\nseed 7\n0 text a\n", 2, 1,
     "expected seed before the first crash: setup lines come first"},
    {"SettingAfterACrashAfterAMessage", "0 text a\n1 crash u1\nseed 7\n", 3, 1,
     "expected seed before the first message: setup lines come first"},
    {"OnlyCrashLines", "users 2\n0 crash u1\n1 restart u1", 3, 13, NoMessage},
    {"ReplyAfterOnlyACrash", "0 crash u1\nre 1 0 u1 text a\n", 2, 1,
     "expected a message before the first reply: re N answers message N"},
    {"CrashInAReply", "0 text a\nre 1 1 crash u1\n", 2, 8,
     "expected a message type: text, image or video"},
    {"BadByteAfterTheProcess", "0 text a\n1 crash u1\xFF\n", 2, 11,
     "expected UTF-8 text, found the byte 0xFF that is not part of a valid UTF-8 character"},
};

// A suite apart from GoodFile because the parameter type differs.
class BadFile : public testing::TestWithParam<BadCase> {};

// Compares line, column and message one by one, so that a failure shows which of the three is off.
TEST_P(BadFile, NamesItsFirstFault) {
    const BadCase& bad = GetParam();
    const auto result = parseScenario(bad.text, bad.users);
    // Ends the test if the text was accepted; without that, std::get on the next line would throw
    // and hide the reason.
    ASSERT_TRUE(std::holds_alternative<ScenarioError>(result));
    const ScenarioError& error = std::get<ScenarioError>(result);
    EXPECT_EQ(error.line, bad.line);
    EXPECT_EQ(error.column, bad.column);
    EXPECT_EQ(error.expected, bad.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFile, testing::ValuesIn(BadCases), NameOfCase{});

// ---------------------------------------------------------------------------
// Writing.

TEST(FormatScenario, WritesTheSeedTheHeaderAndOneShortLinePerMessage) {
    // Each row shows one rule of the writer: a plain word, a pause with a fraction, no word at
    // all, a plan list with an open end, and a word that looks like an @ field.
    const Scenario scenario = scenarioOf({
        {0, "text", "Hello"},
        {2'500'000'000, "video", "Cat", {fixed(4), fixed(0), fixed(2)}},
        {1'000'000, "image", "", {}},
        {86400 * Second, "text", "#x", {Drawn, Lost, Drawn}},
        {1, "text", "@1,2"},
    });
    // The seed is the largest unsigned 64-bit number, so it must not pass through a signed type.
    // {Drawn, Lost, Drawn} shrinks to "@,x" because an open end says nothing. The word "@1,2" is
    // followed by a bare "@", or it would be read back as two delays.
    EXPECT_EQ(formatScenario(scenario, 18446744073709551615u),
              "seed 18446744073709551615\n"
              "# qvaro scenario, one message a line: PAUSE TYPE [CONTENT [@D1,D2,...]]\n"
              "# PAUSE: seconds since the last line before it that is not a reply;\n"
              "# TYPE: text, image or video;\n"
              "# @: each user's extra delay in seconds (0 to 4, x: lost, empty: drawn).\n"
              "0 text Hello\n"
              "2.5 video Cat @4,0,2\n"
              "0.001 image\n"
              "86400 text #x @,x\n"
              "0.000000001 text @1,2 @\n");
}

// Scenarios at the edges of what the format holds come back nanosecond for
// nanosecond, and the text they are saved as is read back to the same text.
TEST(FormatScenario, WritesSendersBeforeTheTypeAndLeavesMainOut) {
    // Covers the three forms: Main, a user with a fixed uplink delay of 4 seconds, and a user
    // without one.
    const Scenario scenario = scenarioOf({{0, "text", "Q", {}, 0},
                                          {1 * Second, "text", "A", {fixed(1)}, 2, 4},
                                          {0, "image", "", {}, 3}});
    // The two header lines about senders are there because some messages have one; the test above,
    // with messages from Main alone, expects a header without them.
    EXPECT_EQ(formatScenario(scenario, std::nullopt),
              "# qvaro scenario, one message a line: PAUSE TYPE [CONTENT [@D1,D2,...]]\n"
              "# PAUSE: seconds since the last line before it that is not a reply;\n"
              "# TYPE: text, image or video;\n"
              "# @: each user's extra delay in seconds (0 to 4, x: lost, empty: drawn).\n"
              "# A SENDER before TYPE: u1 to u9 send over an uplink (+D fixes its extra delay);\n"
              "# lines without one are Main's.\n"
              "0 text Q\n"
              "1 u2+4 text A @1\n"
              "0 u3 image\n");
}

TEST(ScenarioReplies, AnswerAnEarlierMessageAndRoundTrip) {
    // Capitals in RE and U1 are accepted on reading; the saved text below has them in lower case.
    const std::string text =
        "0 text Question\nRE 1 0.5 u2+0 text Yes @0\n2 text Later\nre 2 1 U1 image Pic\n";
    const Scenario scenario = parsed(text, 3);
    ASSERT_EQ(scenario.messages.size(), 4u);
    // Counts messages from 1, replies included, with 0 for a message that is no reply. The last
    // line answers message 2, which is itself a reply.
    const std::uint64_t replyTo[] = {0, 1, 0, 2};
    const int senders[] = {0, 2, 0, 1};
    // A reply's pause runs from a display: the next message's timestamp ignores it.
    const std::int64_t stamps[] = {0, 0, 2 * Second, 2 * Second};
    // The second line waits 0.5 seconds but is a reply, so the clock stays at 0. "Later" moves it
    // to 2 seconds, and the reply after it takes the 2 seconds without adding its own pause.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(scenario.messages[k].replyTo, replyTo[k]) << k;
        EXPECT_EQ(scenario.messages[k].sender, senders[k]) << k;
        EXPECT_EQ(scenario.messages[k].timestamp, stamps[k]) << k;
    }
    EXPECT_EQ(scenario.messages[1].waitDuration, Second / 2);
    const std::string saved = formatScenario(scenario, std::nullopt);
    // The leading line end makes sure the match starts at a line, and the three lines are searched
    // as one piece so that their order is checked too.
    EXPECT_NE(saved.find("\nre 1 0.5 u2+0 text Yes @0\n2 text Later\nre 2 1 u1 image Pic\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(parsed(saved, 3), scenario);
    // Looks at the answered message by itself, on top of the comparison of the whole scenarios.
    EXPECT_EQ(parsed(saved, 3).messages[3].replyTo, 2u);
}

TEST(CheckSenders, NamesTheFirstSenderAboveTheUsersInForce) {
    // Read with nine users so that the reader accepts every sender, which leaves the range to
    // checkSenders.
    const Scenario scenario = parsed("0 u1 text a\n# note\n1  U4+2 text b\n0 u9 text c\n", 9);
    EXPECT_FALSE(checkSenders(scenario, 9));
    const auto error = checkSenders(scenario, 3);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 3u);
    EXPECT_EQ(error->column, 4u);
    EXPECT_EQ(error->expected, "expected a sender from u1 to u3 (the run has 3 users) or main");
    // u1 still fits a run of one user, so U4 is named again, now with the singular in the message.
    const auto one = checkSenders(scenario, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->expected, "expected a sender from u1 to u1 (the run has 1 user) or main");
}

// ---------------------------------------------------------------------------
// Crash lines.

// Crash lines are timed like messages sent at their places: a message's own pause
// stays its waitDuration, its timestamp counts the crash lines' pauses too.
TEST(ScenarioCrashLines, AreReadWithTheirKindsProcessesPausesAndPlaces) {
    // Mixes what could upset the count: CR LF line ends, a setup line, a comment, a crash before
    // the first message, a reply, tabs as blanks and blanks at a line's end.
    const std::string text =
        "users 3\r\n"
        "# a crash first\r\n"
        "0 CRASH U2\r\n"
        "1.5 text a\r\n"
        "2 u1 text b\r\n"
        "re 1 4 u3 text c\r\n"
        "0.25\tRestart\tu2\r\n"
        "0.5 crash SeQuEnCeR\r\n"
        "1 text d\r\n"
        "3 crash u2  \r\n"
        "\r\n";
    std::vector<SetupLine> setup;
    auto result = parseScenario(text, 3, &setup);
    // The operands after << are evaluated only when the assertion fails, so std::get for the error
    // does not throw on a good result.
    ASSERT_TRUE(std::holds_alternative<Scenario>(result))
        << std::get<ScenarioError>(result).line << ":" << std::get<ScenarioError>(result).expected;
    const Scenario& scenario = std::get<Scenario>(result);
    EXPECT_EQ(setup, (std::vector<SetupLine>{{"users", "3"}}));

    // The last number of each row counts the messages before the fault, and the reply is one of
    // them: Restart and the sequencer's crash follow three messages. Process names are matched in
    // any case, and the sequencer has its own constant in place of a user number.
    const std::vector<ProcessFault> faults = {
        {Crash, 2, 0, 0},
        {Restart, 2, Second / 4, 3},
        {Crash, SequencerProcess, Second / 2, 3},
        {Crash, 2, 3 * Second, 4},
    };
    EXPECT_EQ(scenario.faults, faults);
    const std::int64_t waits[] = {Second * 3 / 2, 2 * Second, 4 * Second, Second};
    // The second message stands at 1.5 + 2 = 3.5 seconds, and the reply keeps that time. The
    // fourth adds the two crash lines between and its own pause: 3.5 + 0.25 + 0.5 + 1 = 5.25
    // seconds, or 21/4.
    const std::int64_t stamps[] = {Second * 3 / 2, Second * 7 / 2, Second * 7 / 2, Second * 21 / 4};
    ASSERT_EQ(scenario.messages.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(scenario.messages[k].waitDuration, waits[k]) << k;
        EXPECT_EQ(scenario.messages[k].timestamp, stamps[k]) << k;
    }
    // Asserted before the loop, because the loop indexes four entries.
    ASSERT_EQ(scenario.faultPlaces.size(), 4u);
    // These are places of the process word, not of the line's start. In "0.25\tRestart\tu2" the
    // pause takes columns 1 to 4, the tabs 5 and 13 and the word 6 to 12, so u2 stands in column
    // 14.
    const std::size_t lines[] = {3, 7, 8, 10};
    const std::size_t columns[] = {9, 14, 11, 9};
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(scenario.faultPlaces[f].line, lines[f]) << f;
        EXPECT_EQ(scenario.faultPlaces[f].column, columns[f]) << f;
    }
    // The layout has one entry per message line, and the crash lines apart.
    ScenarioLayout layout;
    // A second reading of the same text that asks for the layout and passes a null pointer for the
    // setup lines, although the text has one.
    ASSERT_TRUE(std::holds_alternative<Scenario>(parseScenario(text, 3, nullptr, &layout)));
    EXPECT_EQ(layout.messages.size(), 4u);
    // The layout holds byte offsets into the text as passed in, CR bytes included, so they can be
    // compared with the results of find.
    EXPECT_EQ(layout.faultLines,
              (std::vector<std::size_t>{text.find("0 CRASH"), text.find("0.25"),
                                        text.find("0.5 crash"), text.find("3 crash")}));
    EXPECT_EQ(layout.messages[3].lineStart, text.find("1 text d"));

    // Saved and read back, the same; the comment header gains one line.
    const std::string saved = formatScenario(scenario, std::nullopt);
    EXPECT_EQ(parsed(saved), scenario) << saved;
    // The line about crashes closes the header, so the match runs from it straight into the first
    // crash line, now in lower case.
    EXPECT_NE(saved.find("\n# PAUSE crash uN or sequencer, PAUSE restart uN: a process goes "
                         "down, a user comes back.\n0 crash u2\n1.5 text a\n"),
              std::string::npos)
        << saved;
    EXPECT_TRUE(saved.ends_with("\n0.25 restart u2\n0.5 crash sequencer\n1 text d\n3 crash u2\n"))
        << saved;
}

// A user crashes and restarts as often as the lesson likes; the sequencer crashes
// once, and a message's pause after a crash line runs from it.
TEST(ScenarioCrashLines, ComeAndGoAndTimeTheLinesAfterThem) {
    // All five faults stand between the two messages. The sequencer's crash does not keep u1 from
    // restarting after it.
    const Scenario scenario = parsed(
        "0 text a\n1 crash u1\n1 restart u1\n0 crash u1\n2 crash sequencer\n0.5 restart u1\n"
        "0 text b\n");
    const std::vector<ProcessFault> faults = {{Crash, 1, Second, 1},
                                              {Restart, 1, Second, 1},
                                              {Crash, 1, 0, 1},
                                              {Crash, SequencerProcess, 2 * Second, 1},
                                              {Restart, 1, Second / 2, 1}};
    EXPECT_EQ(scenario, withFaults(scenarioOf({{0, "text", "a"}, {0, "text", "b"}}), faults));
    // The pauses of the faults add up to 1 + 1 + 0 + 2 + 0.5 = 4.5 seconds, and the second message
    // adds none of its own.
    EXPECT_EQ(scenario.messages[1].timestamp, Second * 9 / 2);
}

// Crash lines at every place a scenario can hold them come back unchanged, in
// CR LF and with a byte-order mark too.
TEST(ScenarioCrashLines, RoundTrip) {
    // Two messages give three places for faults: before the first, between them and after the
    // last, which are 0, 1 and 2 in the rows below.
    const Scenario two = scenarioOf({{0, "text", "a", {fixed(1)}}, {Second, "image", "b", {}, 2}});
    const std::vector<Scenario> scenarios = {
        withFaults(two, {{Crash, 3, 0, 0}}),
        withFaults(two, {{Crash, SequencerProcess, 0, 0}, {Crash, 1, 7, 0}, {Restart, 1, 1, 2}}),
        withFaults(two, {{Crash, 2, Second, 1}, {Restart, 2, 123'456'789, 1}}),
        withFaults(two, {{Crash, 9, 86400 * Second, 2}, {Crash, SequencerProcess, 0, 2}}),
        withFaults(
            [] {
                // Line has no field for a reply, so replyTo is set by hand. withFaults replays the
                // clock afterwards and thereby corrects the timestamp that scenarioOf gave the
                // reply.
                Scenario replies = scenarioOf({{0, "text", "Q"}, {Second, "text", "A", {}, 2}});
                replies.messages[1].replyTo = 1;
                return replies;
            }(),
            {{Crash, 2, Second / 10, 1}, {Restart, 2, Second, 2}}),
    };
    for (const Scenario& scenario : scenarios) {
        const std::string saved = formatScenario(scenario, 7);
        // Nine users, since one of the scenarios crashes u9.
        EXPECT_EQ(parsed(saved, 9), scenario) << saved;
        EXPECT_EQ(formatScenario(parsed(saved, 9), 7), saved);
        std::string windows = "\xEF\xBB\xBF";
        // Both branches must be of the same type, which is why the line end carries the s suffix
        // and the single character is wrapped in a string.
        for (char c : saved) windows += c == '\n' ? "\r\n"s : std::string(1, c);
        EXPECT_EQ(parsed(windows, 9), scenario) << saved;
        // Sanitising a scenario read from a file changes nothing.
        std::vector<std::string> notes;
        // A scenario that already fits must pass through untouched and without a note, or the user
        // would be told of changes that did not happen.
        EXPECT_EQ(sanitiseForFile(scenario, notes), scenario);
        EXPECT_EQ(notes, std::vector<std::string>{});
    }
}

TEST(ScenarioCrashLines, AreWrittenAtTheirPlacesWithTheirShortestPauses) {
    // Places a crash before the first message, two faults between the messages and one after the
    // last, where no message line follows to carry it along.
    const Scenario scenario =
        withFaults(scenarioOf({{0, "text", "a"}, {2 * Second, "video", "b", {Lost}}}),
                   {{Crash, SequencerProcess, 0, 0},
                    {Crash, 2, 2'500'000'000, 1},
                    {Restart, 2, 1, 1},
                    {Crash, 1, 3 * Second, 2}});
    EXPECT_EQ(formatScenario(scenario, std::nullopt),
              "# qvaro scenario, one message a line: PAUSE TYPE [CONTENT [@D1,D2,...]]\n"
              "# PAUSE: seconds since the last line before it that is not a reply;\n"
              "# TYPE: text, image or video;\n"
              "# @: each user's extra delay in seconds (0 to 4, x: lost, empty: drawn).\n"
              "# PAUSE crash uN or sequencer, PAUSE restart uN: a process goes down, a user "
              "comes back.\n"
              "0 crash sequencer\n"
              "0 text a\n"
              "2.5 crash u2\n"
              "0.000000001 restart u2\n"
              "2 video b @x\n"
              "3 crash u1\n");
    // Without faults the header is the one every saved file has.
    Scenario without = scenario;
    // Only the faults go; the timestamp of the second message still counts their pauses. The
    // expected "2 video b @x" shows that the writer takes the pause from waitDuration and not from
    // the difference between timestamps.
    without.faults.clear();
    EXPECT_EQ(formatScenario(without, std::nullopt),
              "# qvaro scenario, one message a line: PAUSE TYPE [CONTENT [@D1,D2,...]]\n"
              "# PAUSE: seconds since the last line before it that is not a reply;\n"
              "# TYPE: text, image or video;\n"
              "# @: each user's extra delay in seconds (0 to 4, x: lost, empty: drawn).\n"
              "0 text a\n"
              "2 video b @x\n");
}

// Read with every user allowed, a process above the run's users is named by
// checkSenders, the first line in the order of the file, with the run's range.
TEST(ScenarioCrashLines, ProcessesAboveTheRunsUsersAreNamedInFileOrder) {
    // Senders and crash lines alternate with rising numbers, so each limit tried below makes a
    // different kind of line, or a later one, the first to be named.
    const Scenario scenario =
        parsed("0 u2 text a\n1 crash u5\n1 u4 text b\n1 restart U5\n2 crash u6\n3 u7 text c\n", 9);
    EXPECT_FALSE(checkSenders(scenario, 9));
    const struct {
        int users;
        std::size_t line;
        std::size_t column;
        std::string expected;
        SenderFault sender;
    } cases[] = {
        {1, 1, 3, "expected a sender from u1 to u1 (the run has 1 user) or main",
         SenderFault::Sender},
        {3, 2, 9, "expected a process after crash: u1 to u3 (the run has 3 users) or sequencer",
         SenderFault::Crashed},
        {4, 2, 9, "expected a process after crash: u1 to u4 (the run has 4 users) or sequencer",
         SenderFault::Crashed},
        {5, 5, 9, "expected a process after crash: u1 to u5 (the run has 5 users) or sequencer",
         SenderFault::Crashed},
        {6, 6, 3, "expected a sender from u1 to u6 (the run has 6 users) or main",
         SenderFault::Sender},
    };
    for (const auto& c : cases) {
        const auto error = checkSenders(scenario, c.users);
        ASSERT_TRUE(error) << c.users;
        EXPECT_EQ(error->line, c.line) << c.users;
        EXPECT_EQ(error->column, c.column) << c.users;
        EXPECT_EQ(error->expected, c.expected) << c.users;
        EXPECT_EQ(error->sender, c.sender) << c.users;
    }
    // A restart alone above the users, and faults after the last message.
    const Scenario crashThenRestart = parsed("0 text a\n0 crash u3\n1 restart u3\n", 9);
    // Built by code, so there is no line or column to check, only the message and the kind. The
    // restart of u3 without a crash is no obstacle, since checkSenders looks at the range and not
    // at which processes are up.
    const auto error = checkSenders(
        withFaults(scenarioOf({{0, "text", "a"}}), {{Crash, 1, 0, 1}, {Restart, 3, 0, 1}}), 2);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->expected, "expected a user after restart: u1 to u2 (the run has 2 users)");
    EXPECT_EQ(error->sender, SenderFault::Restarted);
    const auto crashFirst = checkSenders(crashThenRestart, 2);
    ASSERT_TRUE(crashFirst);
    // Both the crash and the restart of u3 are above the limit, and the crash comes first in the
    // file.
    EXPECT_EQ(crashFirst->line, 2u);
}

// A fault at a crash line's process keeps its kind, so that a caller that learns
// the run's users later can give their range.
TEST(ScenarioCrashLines, ProcessFaultsCanBeToldWithTheRunsRange) {
    // A null message marks faults whose wording does not depend on the number of users, such as a
    // field too many or a restart of the sequencer; their kind is None.
    const struct {
        const char* text;
        SenderFault sender;
        const char* withTwoUsers;
    } cases[] = {
        {"0 text a\n1 crash\n", SenderFault::Crashed,
         "expected a process after crash: u1 to u2 (the run has 2 users) or sequencer"},
        {"0 text a\n1 crash x\n", SenderFault::Crashed,
         "expected a process after crash: u1 to u2 (the run has 2 users) or sequencer"},
        {"0 crash u1\n1 restart u10\n", SenderFault::Restarted,
         "expected a user after restart: u1 to u2 (the run has 2 users)"},
        {"0 crash u1\n1 restart u1 u2\n", SenderFault::None, nullptr},
        {"0 text a\n1 restart sequencer\n", SenderFault::None, nullptr},
    };
    for (const auto& c : cases) {
        // Read with nine users, as a caller would that does not know the number yet.
        // senderExpected then words the same fault for a run of two.
        const auto result = parseScenario(c.text, 9);
        ASSERT_TRUE(std::holds_alternative<ScenarioError>(result)) << c.text;
        const ScenarioError& error = std::get<ScenarioError>(result);
        EXPECT_EQ(error.sender, c.sender) << c.text;
        if (c.withTwoUsers != nullptr) {
            EXPECT_EQ(senderExpected(error.sender, 2), c.withTwoUsers) << c.text;
        }
    }
}

TEST(FormatScenario, RoundTripsTrickyScenarios) {
    // Words that could be mistaken for something else: one that starts with the bytes of a
    // byte-order mark, and ones made of "#" or "@" alone. The plan lists use all three places the
    // default of three users allows, also with an explicit 0 behind two open places.
    const std::vector<Scenario> scenarios = {
        scenarioOf({{0, "text",
                     "\xEF\xBB\xBF"
                     "bom"}}),
        scenarioOf({{0, "video", ""}, {123'456'789, "image", ""}, {0, "text", ""}}),
        scenarioOf({{0, "text", "#"}, {999'999'999, "image", "@"}, {1, "video", "@x"}}),
        scenarioOf({{0, "text", "\xEF\xBF\xBD\xE6\x97\xA5\xE6\x9C\xAC", {Lost, Lost, Lost}},
                    {86400 * Second, "text", "x", {Drawn, Drawn, fixed(0)}},
                    {86399'999'999'999, "image", LongestWord, {fixed(4)}}}),
        scenarioOf(
            {{0, "text", "\xD0\xA1\xE2\x80\x8B\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {Drawn, Lost}}}),
    };
    for (const Scenario& scenario : scenarios) {
        const std::string saved = formatScenario(scenario, 7);
        EXPECT_EQ(parsed(saved), scenario) << saved.substr(0, 400);
        EXPECT_EQ(formatScenario(parsed(saved), 7), saved);
        // Loading with CR LF line ends and a byte-order mark changes nothing.
        std::string windows = "\xEF\xBB\xBF";
        // Goes byte by byte, so characters of several bytes pass unchanged and only line ends are
        // replaced.
        for (char c : saved) windows += c == '\n' ? "\r\n"s : std::string(1, c);
        EXPECT_EQ(parsed(windows), scenario);
    }
}

// An @ field is never a word: a last field in its form is the delays, with or
// without a word before it; a word in that form is followed by an @ field.
TEST(FormatScenario, AnAtFieldIsNeverAWordAndAWordThatLooksLikeOneRoundTrips) {
    // "@home" does not have the form of delays and is a plain word. "@x" has it and is a word only
    // if another @ field follows, which is why the saved line keeps a bare "@" after it. A lone
    // "@" gives no word and no delays, and is therefore dropped on saving.
    const struct {
        const char* line;
        Line read;
        const char* saved;
    } cases[] = {
        {"0 text @1,2,3", {0, "text", "", {fixed(1), fixed(2), fixed(3)}}, "0 text @1,2,3"},
        {"0 text @x", {0, "text", "", {Lost}}, "0 text @x"},
        {"0 text @", {0, "text", ""}, "0 text"},
        {"0 text @x @", {0, "text", "@x"}, "0 text @x @"},
        {"0 text @1 @,2", {0, "text", "@1", {Drawn, fixed(2)}}, "0 text @1 @,2"},
        {"0 text @ @", {0, "text", "@"}, "0 text @ @"},
        {"0 text @home", {0, "text", "@home"}, "0 text @home"},
        {"0 text @home @3", {0, "text", "@home", {fixed(3)}}, "0 text @home @3"},
    };
    for (const auto& c : cases) {
        const Scenario read = parsed(std::string(c.line) + "\n");
        EXPECT_EQ(read, scenarioOf({c.read})) << c.line;
        const std::string saved = formatScenario(read, std::nullopt);
        // Starting the match at a line end makes sure the saved line is compared as a whole and
        // not just its tail.
        EXPECT_TRUE(saved.ends_with("\n" + std::string(c.saved) + "\n")) << c.line << "\n" << saved;
        EXPECT_EQ(parsed(saved), read) << c.line;
    }
}

// ---------------------------------------------------------------------------
// Making a typed scenario fit.

struct SanitiseCase {
    const char* name;
    Scenario typed;
    Scenario saved;  // timestamps as in `typed`
    // One note for each kind of change, however often it was made. The order is by kind and not by
    // place: the pause comes first even if a bad byte stands in an earlier message.
    std::vector<std::string> notes;
};

void PrintTo(const SanitiseCase& testCase, std::ostream* out) { *out << testCase.name; }

Scenario typedScenario(const std::vector<Line>& lines) {
    Scenario scenario = scenarioOf(lines);
    // Large timestamps that have nothing to do with the pauses and differ by one nanosecond each.
    // If sanitiseForFile changed or reordered them, the comparison with the saved scenario would
    // show it.
    for (std::size_t k = 0; k < scenario.messages.size(); ++k)
        scenario.messages[k].timestamp = 1'700'000'000 * Second + static_cast<std::int64_t>(k);
    scenario.copies.clear();  // a typed scenario fixes no copy
    return scenario;
}

Scenario savedScenario(const std::vector<Line>& lines) {
    Scenario scenario = typedScenario(lines);
    // Sanitising gives every message a list of plans, an empty one here, where the typed scenario
    // had none at all.
    scenario.copies.resize(scenario.messages.size());
    return scenario;
}

// The scenario with faults, its timestamps left as they are.
Scenario faulted(Scenario scenario, std::vector<ProcessFault> faults) {
    scenario.faults = std::move(faults);
    return scenario;
}

// The replacement character takes three bytes, so putting it in place of a single bad byte makes a
// word two bytes longer.
const std::string Fffd = "\xEF\xBF\xBD";
const std::string Nihon = "\xE6\x97\xA5";  // three bytes

// Each byte that is not UTF-8 gets a replacement of its own, so \xE2\x80 at the end of a word
// gives two, while the valid two-byte control \xC2\x9B gives one. Cutting comes last: 65,535
// letters and one replacement make 65,538 bytes, so the replacement is dropped whole. Faults
// placed at 7 and 9 in a scenario of two messages move to 2 and keep their order.
const SanitiseCase SanitiseCases[] = {
    {"NothingToChange",
     typedScenario({{0, "text", "Hello"}, {2 * Second, "video", "@x"}}),
     savedScenario({{0, "text", "Hello"}, {2 * Second, "video", "@x"}}),
     {}},
    {"ClockSetBack",
     typedScenario({{0, "text", "a"}, {-5 * Second, "text", "b"}}),
     savedScenario({{0, "text", "a"}, {0, "text", "b"}}),
     {"a pause below 0 s (the clock was set back) was saved as 0 s"}},
    {"PauseAboveADay",
     typedScenario({{0, "text", "a"}, {90000 * Second, "text", "b"}}),
     savedScenario({{0, "text", "a"}, {86400 * Second, "text", "b"}}),
     {"a pause above 86400 s (one day) was saved as 86400 s"}},
    {"InvalidUtf8",
     typedScenario({{0, "text",
                     "a\xFF"
                     "b\xE2\x80"}}),
     savedScenario({{0, "text", "a" + Fffd + "b" + Fffd + Fffd}}),
     {"bytes that are not UTF-8 text were saved as \xEF\xBF\xBD (U+FFFD)"}},
    {"ControlCharacters",
     typedScenario({{0, "text", "a\x1B[0m\x7F\xC2\x9B\0"s}}),
     savedScenario({{0, "text", "a" + Fffd + "[0m" + Fffd + Fffd + Fffd}}),
     {"control characters in a word were saved as \xEF\xBF\xBD (U+FFFD)"}},
    {"BlanksAndLineEnds",
     typedScenario({{0, "text",
                     "a b\xC2\xA0"
                     "c\nd"}}),
     savedScenario({{0, "text", "a" + Fffd + "b" + Fffd + "c" + Fffd + "d"}}),
     {"control characters in a word were saved as \xEF\xBF\xBD (U+FFFD)",
      "blanks inside a word were saved as \xEF\xBF\xBD (U+FFFD)"}},
    {"LongWordCut",
     typedScenario({{0, "text", std::string(70000, 'a')}}),
     savedScenario({{0, "text", std::string(MaxWordBytes, 'a')}}),
     {"a word longer than 65,536 bytes was cut to 65,536 bytes"}},
    {"LongWordCutOnCharacterBoundary",
     typedScenario({{0, "text",
                     [] {
                         std::string word;
                         // 30,000 characters of three bytes are 90,000 bytes, well above the
                         // limit, and the limit itself falls inside a character.
                         for (int k = 0; k < 30000; ++k) word += Nihon;
                         return word;
                     }()}}),
     savedScenario({{0, "text",
                     [] {
                         std::string word;
                         // One more character would make 65,538 bytes, so the word has to end one
                         // byte short of the limit.
                         for (int k = 0; k < 21845; ++k) word += Nihon;  // 65,535 bytes
                         return word;
                     }()}}),
     {"a word longer than 65,536 bytes was cut to 65,536 bytes"}},
    {"ReplacementMakesWordTooLong",
     typedScenario({{0, "text", std::string(MaxWordBytes - 1, 'a') + "\xFF"}}),
     savedScenario({{0, "text", std::string(MaxWordBytes - 1, 'a')}}),
     {"bytes that are not UTF-8 text were saved as \xEF\xBF\xBD (U+FFFD)",
      "a word longer than 65,536 bytes was cut to 65,536 bytes"}},
    {"FaultPausesFitLikeMessages",
     faulted(typedScenario({{0, "text", "a"}}),
             {{Crash, 1, 0, 0}, {Restart, 1, -Second, 1}, {Crash, 2, 90000 * Second, 1}}),
     faulted(savedScenario({{0, "text", "a"}}),
             {{Crash, 1, 0, 0}, {Restart, 1, 0, 1}, {Crash, 2, 86400 * Second, 1}}),
     {"a pause below 0 s (the clock was set back) was saved as 0 s",
      "a pause above 86400 s (one day) was saved as 86400 s"}},
    {"FirstCrashPauseMadeZeroAndNotTheMessagesAfterIt",
     faulted(typedScenario({{3 * Second, "text", "a"}}), {{Crash, 2, 5 * Second, 0}}),
     faulted(savedScenario({{3 * Second, "text", "a"}}), {{Crash, 2, 0, 0}}),
     {"the first crash's pause was saved as 0 s"}},
    {"FaultsPutInTheOrderOfTheirPlacesNoneAfterTheLastMessage",
     faulted(typedScenario({{0, "text", "a"}, {Second, "text", "b"}}),
             {{Crash, 3, Second, 7}, {Crash, 1, 0, 0}, {Restart, 3, Second, 9}}),
     faulted(savedScenario({{0, "text", "a"}, {Second, "text", "b"}}),
             {{Crash, 1, 0, 0}, {Crash, 3, Second, 2}, {Restart, 3, Second, 2}}),
     {}},
    {"OneNotePerKind",
     typedScenario({{0, "text", "\xFF"}, {-1, "text", "\xFE"}, {-2, "text", "\xFD"}}),
     savedScenario({{0, "text", Fffd}, {0, "text", Fffd}, {0, "text", Fffd}}),
     {"a pause below 0 s (the clock was set back) was saved as 0 s",
      "bytes that are not UTF-8 text were saved as \xEF\xBF\xBD (U+FFFD)"}},
};

class Sanitise : public testing::TestWithParam<SanitiseCase> {};

// Covers the direct call and the way through formatScenario, which has to fit the scenario in the
// same manner when it writes.
TEST_P(Sanitise, SavesWhatTheFormatHoldsAndSaysWhy) {
    const SanitiseCase& testCase = GetParam();
    std::vector<std::string> notes;
    const Scenario fitted = sanitiseForFile(testCase.typed, notes);
    EXPECT_EQ(fitted, testCase.saved);
    EXPECT_EQ(notes, testCase.notes);

    // What is saved is read back as the sanitised scenario.
    const std::string text = formatScenario(testCase.typed, std::nullopt);
    // The typed scenario goes to formatScenario unsanitised. Equal texts show that the writer
    // makes the same changes on its own and that a second pass finds nothing left to change.
    EXPECT_EQ(text, formatScenario(fitted, std::nullopt));
    // The file holds pauses and no timestamps, so the typed ones are lost and the reader's have to
    // be worked out for the comparison.
    EXPECT_EQ(parsed(text), withReadTimestamps(fitted));
}

INSTANTIATE_TEST_SUITE_P(Cases, Sanitise, testing::ValuesIn(SanitiseCases), NameOfCase{});

// Scenarios built by code rather than typed can be odder still; what is saved
// must still be read back.
TEST(SanitiseForFile, MakesEvenOddScenariosReadable) {
    // Sets all timestamps to 0 on both sides. scenarioOf derives them from the pauses, and as the
    // first pause changes from 5 seconds to 0, they would differ for a reason this test is not
    // about.
    const auto untimed = [](Scenario scenario) {
        for (MessagesQueue& message : scenario.messages) message.timestamp = 0;
        return scenario;
    };
    // Puts several odd things in one scenario: a first pause that is not 0, a type in capitals, an
    // unknown type, a delay of 9 seconds and an open plan that carries a number.
    Scenario odd = untimed(scenarioOf({{5 * Second, "Video", "a", {fixed(9), Drawn}},
                                       {0, "audio", "", {Lost}},
                                       {1, "text", "b", {CopyPlan{CopyPlan::Kind::Drawn, 3}}},
                                       {2, "text", "c", {Lost}}}));
    // Cuts off the last list, so the Lost of "c" is gone and the expected "c" has no plan.
    odd.copies.resize(3);  // fewer plan lists than messages
    std::vector<std::string> notes;
    const Scenario fitted = sanitiseForFile(odd, notes);
    // 9 seconds become 4, the nearest permitted delay, and open plans at the end are dropped,
    // which leaves "b" without any. "audio" becomes text but keeps its lost copy.
    EXPECT_EQ(fitted, untimed(scenarioOf({{0, "video", "a", {fixed(4)}},
                                          {0, "text", "", {Lost}},
                                          {1, "text", "b"},
                                          {2, "text", "c"}})));
    // Again by kind: the note on the unknown type comes before the one on lower case, although
    // "Video" is the earlier message. Dropping open plans gives no note.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "the first message's pause was saved as 0 s",
                         "a message type other than text, image or video was saved as text",
                         "a message type was saved in lower case",
                         "a fixed delay outside 0 to 4 s was saved as the nearest of them"}));
    EXPECT_EQ(parsed(formatScenario(odd, std::nullopt)), withReadTimestamps(fitted));
}

TEST(SanitiseForFile, KeepsAllPausesTogetherWithinTheLimit) {
    Scenario scenario = scenarioOf({{0, "text", "a"}});
    // 100,001 days after a first message without a pause, one day more than all pauses may come
    // to.
    for (int k = 0; k < 100001; ++k)
        scenario.messages.push_back(MessagesQueue{IncomingMessage{"b", "text"}, 86400 * Second, 0});
    std::vector<std::string> notes;
    const Scenario fitted = sanitiseForFile(scenario, notes);
    EXPECT_EQ(notes, std::vector<std::string>{"pauses beyond 100,000 days in all were shortened"});
    // The first 100,000 days use up the limit, so the last pause is shortened to nothing while its
    // message stays.
    EXPECT_EQ(fitted.messages.back().waitDuration, 0);
    // Reading back would fail if the total were still too long. The 100,002 messages show that
    // none was dropped to make it fit.
    EXPECT_EQ(parsed(formatScenario(scenario, std::nullopt)).messages.size(), 100002u);
}

}  // namespace
}  // namespace qvaro
