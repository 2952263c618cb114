/*
 * Checks the whole dialogue byte for byte: a fake terminal collects what runDialogue writes while
 * a fake source types the answers and moves a hand-driven clock. The helpers build the expected
 * text in the order it appears, from the opening through prompts and error lines to the preview
 * and the last question. workedExampleTyping and workedExampleOutput are a pair, so a changed
 * answer in one needs the matching text in the other. The Program tests at the end feed input to
 * the built binary through a shell pipe and compare its output using the same helpers.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../console/colour_guard.h"
#include "fakes.h"

namespace qvaro {
namespace {

// Ends without a line feed, and the typed answer is not part of the captured output, so whatever
// is written next follows on the same line.
const std::string TypeAsk = "\nPlease choose message type (Text, Image, Video) or 'End' to stop: ";
const std::string Ask =
    "\nYour messages will be sent to sequencer in the order as shown above. Continue? [Y]es, "
    "[N]o: ";

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// What an 80-column console shows before the first prompt: the banner with a
// margin of 15, a line of margin blanks, the introduction and one empty line.
std::string openingFor80Columns(bool colour) {
    const char* rows[] = {
        " ██████        ██    ██  █████  ██████   ██████  ",
        "██    ██       ██    ██ ██   ██ ██   ██ ██    ██ ",
        "██    ██ █████ ██    ██ ███████ ██████  ██    ██ ",
        "██ ▄▄ ██        ██  ██  ██   ██ ██   ██ ██    ██ ",
        " ██████          ████   ██   ██ ██   ██  ██████  ",
        "    ▀▀                                           ",
    };
    // The widths add up to 49 columns, which gives the margin of 15 on 80 columns: (80 - 49) / 2,
    // rounded down.
    const int widths[] = {9, 6, 9, 8, 8, 9};
    std::string out;
    for (const char* row : rows) {
        out += spaces(15);
        // Cut the row into its six pieces by the glyph widths (every character
        // of these rows is one column and a blank is one byte, a block three).
        const std::string line(row);
        std::size_t at = 0;
        for (const int width : widths) {
            std::string piece;
            for (int column = 0; column < width; ++column) {
                const std::size_t length = line[at] == ' ' ? 1 : 3;
                piece += line.substr(at, length);
                at += length;
            }
            // Each of the six pieces carries its own codes, with the start and the reset sequence
            // both expected twice in a row.
            out += colour ? "\x1b[94m\x1b[94m" + piece + "\x1b[0m\x1b[0m" : piece;
        }
        // Widths that add up to less than the row would silently drop its last characters from the
        // expected text.
        EXPECT_EQ(at, line.size());
        out += "\n";
    }
    out += spaces(15) + "\n";
    out +=
        "This is a visualization of how Q-VARO deal with messages that are not received in "
        "order.\n"
        "Please enter the messages that will be used in visualization. It will be played in same "
        "order and interval.\n"
        "Note that the time that each messages are sent to sequencer is time you used before "
        "submit another message.\n"
        "There are 3 types of message you can choose from. \n"
        "Each of them has the difference communication time delay from sequencer to the user.\n"
        "- Text (1 second + random communication time)\n"
        "- Image (5 seconds + random communication time)\n"
        "- Video. (10 seconds + random communication time)\n"
        "The random communication time is calculated when the sequencer forward message to each "
        "user. (range between 0-5 seconds)\n\n";
    return out;
}

// Both forms show the same characters. In colour the label and the message are coloured
// separately, the blank between them stays plain and the line feed comes after the last reset.
std::string errorLine(const std::string& message, bool colour) {
    if (!colour) return "  ERROR   " + message + "\n";
    return "\x1b[30;101m\x1b[30;101m  ERROR  \x1b[0m\x1b[0m \x1b[91m\x1b[91m" + message +
           "\x1b[0m\x1b[0m\n";
}

// The worked example: hello, then cat 2.6 s later, then trip 0.4 s after that,
// with a wrong type answer and a refused early "end" on the way.
std::vector<TypedLine> workedExampleTyping(const std::string& confirmation) {
    // The pauses up to each content line give the times: hello arrives after 4 + 1 + 3 = 8 s, cat
    // after another 1 + 1 + 0.6 = 2.6 s and trip after 0.1 + 0.3 = 0.4 s. An empty confirmation
    // makes the read return 0, just as when the lines have run out.
    return {
        {4 * Second, "end\n"},          {1 * Second, "text\n"},
        {3 * Second, "hello\n"},        {1 * Second, "Pictures\n"},
        {1 * Second, "image\r\n"},      {600 * Millisecond, "cat\r\n"},
        {100 * Millisecond, "VIDEO\n"}, {300 * Millisecond, "trip\n"},
        {5 * Second, "  End  \n"},      {2 * Second, confirmation},
    };
}

// Follows the typed lines one by one: each type answer costs a TypeAsk, and the accepted ones add
// a content prompt. In the preview 2.6 s shows as 3 seconds and 0.4 s as 0. Only the banner and
// the error lines depend on the colour setting.
std::string workedExampleOutput(bool colour) {
    return openingFor80Columns(colour) + TypeAsk +
           errorLine("Please enter at least one message", colour) + TypeAsk +
           "Please enter text message: " + TypeAsk +
           errorLine("Please enter the correct message type", colour) + TypeAsk +
           "Please enter image title: " + TypeAsk + "Please enter video title: " + TypeAsk +
           spaces(32) + "\n" + spaces(32) + "Type text, hello\n" +  //
           spaces(34) + "\n" + spaces(34) + "|\n" + spaces(34) + "| 3 seconds\n" + spaces(34) +
           "\u2228\n" +                                            //
           spaces(32) + "\n" + spaces(32) + "Type image, cat\n" +  //
           spaces(34) + "\n" + spaces(34) + "|\n" + spaces(34) + "| 0 seconds\n" + spaces(34) +
           "\u2228\n" +  //
           spaces(32) + "\n" + spaces(32) + "Type video, trip\n" + Ask;
}

TEST(Dialogue, DeclinedWorkedExampleByteForByte) {
    for (const bool colour : {true, false}) {
        // Four ways to decline: a plain no, a yes spoilt by a full stop, an empty line and the end
        // of input.
        for (const std::string answer : {"n\n", "yes.\n", "\n", ""}) {
            ColourGuard guard(colour);
            FakeTerminal out(80);
            ManualClock clock(1'700'000'000 * Second);
            // The source keeps a reference to the clock and uses up its lines, so every run gets a
            // new pair.
            TypingSource in(clock, workedExampleTyping(answer));
            EXPECT_EQ(runDialogue(out, in, clock), std::nullopt);
            EXPECT_EQ(out.written, workedExampleOutput(colour)) << "colour " << colour;
        }
    }
}

TEST(Dialogue, ConfirmedScenarioIsReturnedWithItsPauses) {
    ColourGuard guard(false);
    FakeTerminal out(80);
    const std::int64_t start = 1'700'000'000 * Second;
    ManualClock clock(start);
    TypingSource in(clock, workedExampleTyping("Yes please\n"));
    const auto messages = runDialogue(out, in, clock);
    EXPECT_EQ(out.written, workedExampleOutput(false));
    ASSERT_TRUE(messages.has_value());
    // The first entry is stamped when its content arrives, 4 + 1 + 3 seconds after the start.
    const std::int64_t first = start + 8 * Second;
    // The clock has no tick, so both readings taken for an entry are equal and the times add up
    // exactly: 2.6 s + 0.4 s puts trip 3 s after hello. The types come back in lower case although
    // "VIDEO" was typed.
    EXPECT_EQ(*messages, (std::vector<MessagesQueue>{
                             {{"hello", "text"}, 0, first},
                             {{"cat", "image"}, 2600 * Millisecond, first + 2600 * Millisecond},
                             {{"trip", "video"}, 400 * Millisecond, first + 3000 * Millisecond},
                         }));
}

TEST(Dialogue, InputEndingBeforeAnyEntryEndsAtOnce) {
    for (const std::string input : {"", "end\n", "   \n\nbogus"}) {
        ColourGuard guard(false);
        FakeTerminal out(80);
        ManualClock clock(0);
        StringSource in(input);
        EXPECT_EQ(runDialogue(out, in, clock), std::nullopt);
        const std::string opening = openingFor80Columns(false);
        // Stops the test if the opening is wrong, since the substr below throws when the output is
        // shorter than the opening.
        ASSERT_EQ(out.written.substr(0, opening.size()), opening);
        // The last thing written is an error line, never a further prompt.
        const std::string tail = out.written.substr(opening.size());
        EXPECT_TRUE(
            tail.ends_with(TypeAsk + errorLine("Please enter the correct message type", false)))
            << tail;
        EXPECT_EQ(tail.find("Continue?"), std::string::npos);
    }
}

TEST(Dialogue, InputEndingAfterEntriesShowsThePreviewAndDeclines) {
    ColourGuard guard(false);
    FakeTerminal out(80);
    ManualClock clock(0);
    // The last line has no line feed, yet "cat" still counts as content. The input is then used
    // up, so no further type prompt appears and the last question gets no answer, which declines.
    StringSource in("text\nhi\nimage\ncat");
    EXPECT_EQ(runDialogue(out, in, clock), std::nullopt);
    EXPECT_EQ(out.written, openingFor80Columns(false) + TypeAsk + "Please enter text message: " +
                               TypeAsk + "Please enter image title: " + spaces(33) + "\n" +
                               spaces(33) + "Type text, hi\n" + spaces(34) + "\n" + spaces(34) +
                               "|\n" + spaces(34) + "| 0 seconds\n" + spaces(34) + "\u2228\n" +
                               spaces(32) + "\n" + spaces(32) + "Type image, cat\n" + Ask);
}

// The built program with piped input and output: no console, so 80 columns.
struct ProgramRun {
    std::string output;
    // Keeps -1 when the pipe cannot be opened, so a check for status 0 fails.
    int status = -1;
};

ProgramRun runProgram(const std::string& input) {
    // One file per test, so tests run side by side do not share it.
    const std::string inputPath = testing::TempDir() + "qvaro_dialogue_" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the shell opens it. Binary mode keeps the line ends as given.
    std::ofstream(inputPath, std::ios::binary) << input;
    // NO_COLOR turns the colours off to match the plain expected text. Only standard output
    // reaches the pipe.
    const std::string command =
        "NO_COLOR=1 QVARO_EAST_ASIAN=0 '" + std::string(QVARO_BINARY) + "' < '" + inputPath + "'";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    // Waits for the command to end and returns its wait status, which is the plain exit code only
    // when that is 0.
    run.status = pclose(pipe);
    std::remove(inputPath.c_str());
    return run;
}

TEST(Program, DeclinedDialogueEndsWithStatusZeroAndNothingMore) {
    const ProgramRun run = runProgram("text\nhello\nend\nno\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, openingFor80Columns(false) + TypeAsk +
                              "Please enter text message: " + TypeAsk + spaces(32) + "\n" +
                              spaces(32) + "Type text, hello\n" + Ask);
}

TEST(Program, EmptyInputEndsWithStatusZero) {
    const ProgramRun run = runProgram("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, openingFor80Columns(false) + TypeAsk +
                              errorLine("Please enter the correct message type", false));
}

}  // namespace
}  // namespace qvaro
