/*
 * Feeds typed answers to enterScenario and checks the prompts and errors it writes, the entries it
 * returns and the pauses it measures. The table cases use a clock that stands still and compare
 * only text and contents. The timing tests use a source that moves the clock just before each line
 * arrives, so every expected pause can be added up from the typed lines. Rounding to milliseconds
 * is checked both through a whole entry session and directly on nearestMillisecond.
 */
#include "dialogue/entry.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "../console/colour_guard.h"
#include "fakes.h"

namespace qvaro {
namespace {

// The table further down is built from these strings when the program starts. Objects in one
// source file are initialised in the order they are defined, so the strings must stay above it.
const std::string TypeAsk = "\nPlease choose message type (Text, Image, Video) or 'End' to stop: ";
const std::string TextAsk = "Please enter text message: ";
const std::string ImageAsk = "Please enter image title: ";
const std::string VideoAsk = "Please enter video title: ";
// The uncoloured form of an error line: the label with two blanks on each side, one more blank,
// then the message. It matches only while colour is off.
const std::string WrongType = "  ERROR   Please enter the correct message type\n";
const std::string NoMessage = "  ERROR   Please enter at least one message\n";

constexpr std::int64_t Start = 1'700'000'000 * Second;

struct EntryRun {
    std::vector<MessagesQueue> messages;
    std::string output;
};

// Runs one entry session with colour off. Nothing moves the clock here, so all pauses are 0 and
// only the output and the contents are worth comparing.
EntryRun enter(const std::string& input) {
    ColourGuard plain(false);
    FakeTerminal out;
    ManualClock clock(Start);
    StringSource source(input);
    AnswerReader answers(source);
    EntryRun run;
    run.messages = enterScenario(answers, out, clock);
    run.output = out.written;
    return run;
}

// Drops pauses and timestamps, which lets the table list just content and type.
std::vector<IncomingMessage> contentsOf(const std::vector<MessagesQueue>& messages) {
    std::vector<IncomingMessage> contents;
    for (const auto& m : messages) contents.push_back(m.incomingMessage);
    return contents;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct DialogueCase {
    const char* name;
    std::string input;
    std::string output;
    std::vector<IncomingMessage> messages;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const DialogueCase& testCase, std::ostream* out) { *out << testCase.name; }

// A line feed after the last content makes a difference: "text\nhello\n" leads to one more type
// prompt, which meets the end of input and gives the wrong type error, while "text\nhello" stops
// right after the content. In RejectedTypeAnswers the four answers "", "end.", "ending" and
// "videos" each cost one error and one new prompt.
const DialogueCase EntryCases[] = {
    {"OneTextEntry", "text\nhello\nend\n", TypeAsk + TextAsk + TypeAsk, {{"hello", "text"}}},
    {"AllThreeTypesAnyCase",
     "Text\nA\nIMAGE\nb\nvIdEo\nC\nEnD\n",
     TypeAsk + TextAsk + TypeAsk + ImageAsk + TypeAsk + VideoAsk + TypeAsk,
     {{"A", "text"}, {"b", "image"}, {"C", "video"}}},
    {"RejectedTypeAnswers",
     "\nend.\nending\nvideos\ntext\nx\n  END  \n",
     TypeAsk + WrongType + TypeAsk + WrongType + TypeAsk + WrongType + TypeAsk + WrongType +
         TypeAsk + TextAsk + TypeAsk,
     {{"x", "text"}}},
    {"EndBeforeAnyEntry",
     "end\nimage\ncat\nend\n",
     TypeAsk + NoMessage + TypeAsk + ImageAsk + TypeAsk,
     {{"cat", "image"}}},
    {"EmptyContentRecorded", "text\n\nend\n", TypeAsk + TextAsk + TypeAsk, {{"", "text"}}},
    {"ContentFirstWordOnly",
     "text\n  Hello World\nend\n",
     TypeAsk + TextAsk + TypeAsk,
     {{"Hello", "text"}}},
    {"CrLfLines", "text\r\nHi\r\nEND\r\n", TypeAsk + TextAsk + TypeAsk, {{"Hi", "text"}}},
    {"FurtherWordsDoNotLeak",
     "text please\nhello there\nend\n",
     TypeAsk + TextAsk + TypeAsk,
     {{"hello", "text"}}},
    // Once the input is exhausted nothing more is asked.
    {"EmptyInput", "", TypeAsk + WrongType, {}},
    {"EndOnlyThenInputEnds", "end\n", TypeAsk + NoMessage + TypeAsk + WrongType, {}},
    {"InputEndsAfterContentLine",
     "text\nhello\n",
     TypeAsk + TextAsk + TypeAsk + WrongType,
     {{"hello", "text"}}},
    {"InputEndsInsideContent", "text\nhello", TypeAsk + TextAsk, {{"hello", "text"}}},
    {"InputEndsAtContentPrompt", "image\n", TypeAsk + ImageAsk, {{"", "image"}}},
    {"InputEndsAfterTypeWithoutLineFeed", "video", TypeAsk + VideoAsk, {{"", "video"}}},
    {"InputEndsAfterRejectedType", "bogus", TypeAsk + WrongType, {}},
};

class ScenarioEntry : public testing::TestWithParam<DialogueCase> {};

TEST_P(ScenarioEntry, PromptsErrorsAndEntries) {
    const EntryRun run = enter(GetParam().input);
    EXPECT_EQ(run.output, GetParam().output);
    EXPECT_EQ(contentsOf(run.messages), GetParam().messages);
}

// Names each instance after its case, for example
// Table/ScenarioEntry.PromptsErrorsAndEntries/OneTextEntry.
INSTANTIATE_TEST_SUITE_P(Table, ScenarioEntry, testing::ValuesIn(EntryCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ScenarioEntry, ErrorLinesInColour) {
    ColourGuard on(true);
    FakeTerminal out;
    ManualClock clock(Start);
    // The early "end" brings the first error and "x" the second. The valid entry after them lets
    // the final "end" succeed.
    StringSource source("end\nx\ntext\ny\nend\n");
    AnswerReader answers(source);
    enterScenario(answers, out, clock);
    // Label and message are coloured apart from each other, and the prompts hold no colour codes
    // at all.
    const std::string label = "\x1b[30;101m\x1b[30;101m  ERROR  \x1b[0m\x1b[0m ";
    const std::string red = "\x1b[91m\x1b[91m";
    const std::string reset = "\x1b[0m\x1b[0m";
    EXPECT_EQ(out.written, TypeAsk + label + red + "Please enter at least one message" + reset +
                               "\n" + TypeAsk + label + red +
                               "Please enter the correct message type" + reset + "\n" + TypeAsk +
                               TextAsk + TypeAsk);
}

// The pause of an entry runs from the recording of the one before (reading B,
// right after its content was read) to the reading of its own content (reading
// A), rejected type answers in between included.
TEST(ScenarioEntry, PausesFollowTheWallClock) {
    ColourGuard plain(false);
    FakeTerminal out;
    // The tick shows which reading was used: with equal readings a pause counted from the wrong
    // one would pass unnoticed.
    ManualClock clock(Start, 1);  // every reading moves the clock on by 1 ns
    TypingSource source(clock, {
                                   {30 * Second, "text\n"},  // the first pause never counts
                                   {2 * Second, "first\n"},
                                   {1 * Second, "bogus\n"},  // rejected, still inside the pause
                                   {500 * Millisecond, "image\n"},
                                   {1100 * Millisecond, "second\n"},
                                   {-10 * Second, "video\n"},  // the clock is set back
                                   {1 * Second, "third\n"},
                                   {0, "end\n"},
                               });
    AnswerReader answers(source);
    const std::vector<MessagesQueue> messages = enterScenario(answers, out, clock);
    // The checks below index the list, so a wrong size must end the test here.
    ASSERT_EQ(messages.size(), 3u);

    // Entry 1: reading B only.
    const std::int64_t b1 = Start + 32 * Second;
    EXPECT_EQ(messages[0].waitDuration, 0);
    EXPECT_EQ(messages[0].timestamp, b1);
    // Entry 2: reading A after 2.6 s of typing (1 ns on from reading B), then B.
    const std::int64_t a2 = b1 + 1 + 2600 * Millisecond;
    EXPECT_EQ(messages[1].waitDuration, a2 - b1);
    EXPECT_EQ(messages[1].waitDuration, 2600 * Millisecond + 1);
    EXPECT_EQ(messages[1].timestamp, a2 + 1);
    // Entry 3: the clock went back 10 s, so the pause is negative.
    const std::int64_t a3 = messages[1].timestamp + 1 - 9 * Second;
    EXPECT_EQ(messages[2].waitDuration, a3 - messages[1].timestamp);
    EXPECT_EQ(messages[2].waitDuration, -9 * Second + 1);
    EXPECT_EQ(messages[2].timestamp, a3 + 1);
    EXPECT_EQ(clock.readings, 5);  // 1 + 2 + 2: rejected answers and "end" read no clock
}

TEST(ScenarioEntry, PauseArithmeticIsSigned64Bit) {
    ColourGuard plain(false);
    FakeTerminal out;
    // Leaves 5 s below the largest value, so the step of 3 s still fits. At this size a double
    // cannot hold every whole nanosecond, so a detour through floating point would show.
    const std::int64_t nearMax = INT64_MAX - 5 * Second;
    ManualClock clock(nearMax);
    // Each text holds several answers but moves the clock only once, before its first byte, so the
    // whole pause falls ahead of the content.
    TypingSource source(
        clock, {{0, "text\na\n"}, {3 * Second, "text\nb\n"}, {-(INT64_MAX / 2), "text\nc\nend\n"}});
    AnswerReader answers(source);
    const std::vector<MessagesQueue> messages = enterScenario(answers, out, clock);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].waitDuration, 3 * Second);
    EXPECT_EQ(messages[1].timestamp, nearMax + 3 * Second);
    EXPECT_EQ(messages[2].waitDuration, -(INT64_MAX / 2));
}

TEST(ScenarioEntry, TypedPausesToTheMillisecondRoundEachPauseAsMeasured) {
    ColourGuard plain(false);
    FakeTerminal out;
    ManualClock clock(Start);
    TypingSource source(clock, {
                                   {0, "text\n"},
                                   {4940, "hello\n"},  // a piped answer, 4.94 microseconds on
                                   {0, "video\n"},
                                   {2'345'678'912, "Cat\n"},
                                   {0, "image\n"},
                                   {1'999'500'000, "half\n"},  // a half rounds up
                                   {0, "text\n"},
                                   {1'000'499'999, "under\n"},
                                   {0, "text\n"},
                                   {-3'000'700'000, "back\n"},  // the clock set back
                                   {0, "end\n"},
                               });
    AnswerReader answers(source);
    // The exact pauses after the first entry add up to 2,344,978,911 ns and the rounded ones to
    // 2,345 ms, which is 21,089 ns more. The timestamp check at the end tells the two apart.
    const std::vector<MessagesQueue> messages =
        enterScenario(answers, out, clock, TypedPauses::Milliseconds);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].waitDuration, 0);
    EXPECT_EQ(messages[1].waitDuration, 2'346 * Millisecond);
    EXPECT_EQ(messages[2].waitDuration, 2'000 * Millisecond);
    EXPECT_EQ(messages[3].waitDuration, 1'000 * Millisecond);
    // -3000.7 ms goes to the nearer -3001, not towards zero.
    EXPECT_EQ(messages[4].waitDuration, -3'001 * Millisecond);
    // Each pause runs from the moment the entry before was read, not from the
    // rounded sum: rounding never adds up over many entries.
    EXPECT_EQ(messages[4].timestamp - messages[0].timestamp,
              2'345'678'912 + 1'999'500'000 + 1'000'499'999 - 3'000'700'000);
}

TEST(ScenarioEntry, NearestMillisecondAtEveryMagnitude) {
    constexpr std::int64_t Max = INT64_MAX;
    // Halves go away from zero on both sides. The largest value ends in 775,807 ns, which would
    // round up, but the next millisecond lies beyond the type's range, so the result stays at the
    // one below.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {499'999, 0},
        {500'000, Millisecond},
        {-499'999, 0},
        {-500'000, -Millisecond},
        {2'345'678'912, 2'346 * Millisecond},
        {86'400 * Second + 1, 86'400 * Second},
        // The last whole millisecond below the ends, where the next one would not fit.
        {Max, Max - Max % Millisecond},
        {-Max, -Max + Max % Millisecond},
        {INT64_MIN, -Max + Max % Millisecond},
    };
    for (const auto& [nanos, expected] : cases)
        EXPECT_EQ(nearestMillisecond(nanos), expected) << nanos;
}

}  // namespace
}  // namespace qvaro
