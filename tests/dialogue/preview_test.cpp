/*
 * Checks the timeline that printPreview writes and the question that confirmSending asks after it.
 * Expected blocks are built by hand from margins and lines, mostly for an 80-column console, while
 * narrow fakes remove the margins where only the wording matters. Between two lines stands a
 * connector with the pause, which also names what it counts from when that is not simply the line
 * above. Later tests cover rounding, number forms, replies, and crashes and restarts placed among
 * the messages.
 */
#include "dialogue/preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../console/colour_guard.h"
#include "fakes.h"

namespace qvaro {
namespace {

const std::string Ask =
    "\nYour messages will be sent to sequencer in the order as shown above. Continue? [Y]es, "
    "[N]o: ";

// Takes the type before the message, the reverse of the order in IncomingMessage. The timestamp is
// 0, and a test that needs a reply sets sender and replyTo itself.
MessagesQueue entry(const char* type, const char* message, std::int64_t wait) {
    return MessagesQueue{IncomingMessage{message, type}, wait, 0};
}

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Uses the default pause form, which shows whole seconds.
std::string previewOf(const std::vector<MessagesQueue>& messages, int columns = 80) {
    FakeTerminal out(columns);
    printPreview(messages, out);
    return out.written;
}

TEST(Preview, WorkedExample) {
    for (const bool colour : {true, false}) {
        ColourGuard guard(colour);                        // the timeline holds no colour either way
        // An entry line is centred by its own width, while the four lines of a connector share the
        // margin of the pause line. "Type text, hello" has 16 columns, so (80 - 16) / 2 = 32; "| 3
        // seconds" has 11, so 34. The line above each block holds nothing but that margin.
        const std::string expected = spaces(32) + "\n" +  //
                                     spaces(32) + "Type text, hello\n" +  //
                                     spaces(34) + "\n" +                  //
                                     spaces(34) + "|\n" +                 //
                                     spaces(34) + "| 3 seconds\n" +       //
                                     spaces(34) + "\u2228\n" +            //
                                     spaces(32) + "\n" +                  //
                                     spaces(32) + "Type image, cat\n" +   //
                                     spaces(34) + "\n" +                  //
                                     spaces(34) + "|\n" +                 //
                                     spaces(34) + "| 0 seconds\n" +       //
                                     spaces(34) + "\u2228\n" +            //
                                     spaces(32) + "\n" +                  //
                                     spaces(32) + "Type video, trip\n";
        EXPECT_EQ(previewOf({entry("text", "hello", 0), entry("image", "cat", 2600 * Millisecond),
                             entry("video", "trip", 400 * Millisecond)}),
                  expected);
    }
}

TEST(Preview, OneEntryHasNoConnectorAndTheFirstPauseIsNeverShown) {
    EXPECT_EQ(previewOf({entry("image", "Cat", 7 * Second)}),
              spaces(32) + "\n" + spaces(32) + "Type image, Cat\n");
    // No messages, no output, not even a line feed.
    EXPECT_EQ(previewOf({}), "");
}

TEST(Preview, AReplySaysWhatItsPauseFollows) {
    // A reply goes its pause after its sender displays the message it answers;
    // the line above it says nothing of when it leaves.
    MessagesQueue answer = entry("text", "Yes", 1 * Second);
    answer.sender = 1;
    answer.replyTo = 1;
    // The pause line of the reply is exactly 43 columns wide, so on this console its connector has
    // no margin, while "Type text, Question" with 19 columns gets (43 - 19) / 2 = 12.
    EXPECT_EQ(previewOf({entry("text", "Question", 0), answer}, 43),
              spaces(12) + "\n" + spaces(12) + "Type text, Question\n\n|\n" +
                  "| 1 seconds after User 1 displays message 1\n\u2228\n" + spaces(14) + "\n" +
                  spaces(14) + "Type text, Yes\n");
}

TEST(Preview, LinesWiderThanTheConsoleGetNoMargin) {
    // With "Type text, " in front the line has 111 columns, more than the default 80.
    const std::string wide(100, 'w');
    EXPECT_EQ(previewOf({entry("text", wide.c_str(), 0)}), "\nType text, " + wide + "\n");
    // "| 3 seconds" is 11 columns: no margin on 12 columns, a margin of 1 on 13.
    const std::vector<MessagesQueue> two = {entry("text", "a", 0), entry("text", "b", 3 * Second)};
    EXPECT_EQ(previewOf(two, 12), "\nType text, a\n\n|\n| 3 seconds\n\u2228\n\nType text, b\n");
    // The margins are worked out block by block: the entries, 12 columns wide, still get (13 - 12)
    // / 2 = 0 while the connector gets 1.
    EXPECT_EQ(previewOf(two, 13), "\nType text, a\n \n |\n | 3 seconds\n \u2228\n\nType text, b\n");
}

TEST(Preview, AFileOrPipeGetsTheSameBytesInFewLargeWrites) {
    std::vector<MessagesQueue> messages;
    for (int i = 0; i < 20'000; ++i) messages.push_back(entry("text", "word", i * Second));
    FakeTerminal console(80);
    printPreview(messages, console);
    // 20,000 entries and the 19,999 connectors between them make 39,999 writes.
    EXPECT_EQ(console.writes, 2 * 20'000 - 1) << "a console gets every centred piece at once";

    FakeTerminal pipe(0);
    // Width 0 stands for a file or pipe, and the layout is then the same as on 80 columns.
    printPreview(messages, pipe);
    EXPECT_EQ(pipe.written, console.written);
    // Allows one write for each full 32,768 bytes and one more for the rest.
    EXPECT_LE(pipe.writes, static_cast<int>(console.written.size() / 32'768) + 1);
}

struct RoundingCase {
    std::int64_t nanos;
    std::int64_t seconds;
};

TEST(Preview, PausesRoundToTheNearestSecondHalvesAwayFromZero) {
    // 2.5 s must give 3, which tells this rule from rounding halves to the even number. The two
    // extremes are about 9,223,372,036.85 s from zero; adding half a second before dividing would
    // overflow there.
    const RoundingCase cases[] = {
        {0, 0},
        {400 * Millisecond, 0},
        {-400 * Millisecond, 0},  // no negative zero
        {499'999'999, 0},
        {500 * Millisecond, 1},
        {-500 * Millisecond, -1},
        {1500 * Millisecond, 2},
        {2500 * Millisecond, 3},
        {-2500 * Millisecond, -3},
        {2600 * Millisecond, 3},
        {1 * Second, 1},
        {-2'499'999'999, -2},
        {INT64_MAX, 9'223'372'037},
        {INT64_MIN, -9'223'372'037},
    };
    for (const auto& c : cases) EXPECT_EQ(roundedSeconds(c.nanos), c.seconds) << c.nanos;
}

struct ShownPauseCase {
    std::int64_t nanos;
    const char* shown;
};

// The number line of the connector: plain digits below a million seconds,
// exponent form from there on.
TEST(Preview, ShownPauseNumberForms) {
    // The form is chosen after rounding: 999,999.499 s still shows as 999999, but 999,999.5 s
    // becomes a million and shows as 1e+06. The exponent form keeps all the digits that count, as
    // in 1.234567e+06.
    const ShownPauseCase cases[] = {
        {1 * Second, "1"},
        {59 * Second, "59"},
        {600 * Second, "600"},
        {-3 * Second, "-3"},
        {-2500 * Millisecond, "-3"},
        {-300 * Millisecond, "0"},
        {999'999 * Second, "999999"},
        {-999'999 * Second, "-999999"},
        {999'999 * Second + 499 * Millisecond, "999999"},
        {999'999 * Second + 500 * Millisecond, "1e+06"},
        {1'000'000 * Second, "1e+06"},
        {-1'000'000 * Second, "-1e+06"},
        {1'500'000 * Second, "1.5e+06"},
        {1'234'567 * Second, "1.234567e+06"},
        {10'000'000 * Second, "1e+07"},
        {INT64_MAX, "9.223372037e+09"},
        {INT64_MIN, "-9.223372037e+09"},
    };
    for (const auto& c : cases) {
        const std::string numberLine = std::string("| ") + c.shown + " seconds";
        // The line is plain ASCII, so its byte count is its width in columns.
        const int width = static_cast<int>(numberLine.size());
        // A longer number moves the whole connector left: "| 1 seconds" has 11 columns and a
        // margin of 34, "| 1e+06 seconds" has 15 and a margin of 32.
        const int margin = (80 - width) / 2;
        const std::string connector = spaces(margin) + "\n" + spaces(margin) + "|\n" +
                                      spaces(margin) + numberLine + "\n" + spaces(margin) +
                                      "\u2228\n";
        const std::string entries = spaces(34) + "\n" + spaces(34) + "Type text, a\n";
        // Both entries read the same, so one string serves above and below the connector.
        EXPECT_EQ(previewOf({entry("text", "a", 0), entry("text", "a", c.nanos)}),
                  entries + connector + entries)
            << c.nanos;
    }
}

struct ConfirmCase {
    std::string input;
    bool confirmed;
};

TEST(Confirmation, OnlyYOrYesInAnyCaseContinues) {
    // Only the first word of the first line decides. "yes please" passes, while "  \n yes\n" is
    // declined by its blank first line although a yes follows. "y" with a combining mark is not a
    // plain y, and a byte that is not valid UTF-8 counts as a no.
    const ConfirmCase cases[] = {
        {"y\n", true},          {"Y\n", true},   {"yes\n", true},   {"YES\n", true},
        {"Yes\n", true},        {"yEs\n", true}, {" yes\n", true},  {"\tyes \r\n", true},
        {"yes please\n", true}, {"y", true},     {"ye\n", false},   {"yess\n", false},
        {"yes.\n", false},      {"n\n", false},  {"no\n", false},   {"\n", false},
        {"  \n yes\n", false},  {"", false},     {"\xff\n", false}, {"y\u0308\n", false},
    };
    for (const auto& c : cases) {
        FakeTerminal out;
        StringSource source(c.input);
        AnswerReader answers(source);
        EXPECT_EQ(confirmSending(answers, out), c.confirmed) << c.input;
        // The question appears exactly once, as an unclear answer is not asked for again.
        EXPECT_EQ(out.written, Ask) << c.input;
    }
}

// The connector's text before the second of two lines, the second `nanos` after the first.
std::string connectorFor(std::int64_t nanos, PauseForm form) {
    FakeTerminal out(0);
    printPreview({entry("text", "a", 0), entry("text", "b", nanos)}, out, form);
    // The bar on a line of its own is followed by a line feed, not a blank, so the first match is
    // the pause line. Starting there also leaves out the margin.
    const std::size_t start = out.written.find("| ");
    return out.written.substr(start, out.written.find('\n', start) - start);
}

TEST(Preview, AFilesPausesShowAsWrittenATypedOnesInWholeSeconds) {
    // The same pause in both forms: 0.5 s stays 0.5 from a file but rounds to 1 when typed, and a
    // single millisecond shows as 0.001 or as 0.
    const struct {
        std::int64_t nanos;
        const char* file;
        const char* typed;
    } cases[] = {
        {0, "| 0 seconds", "| 0 seconds"},
        {Millisecond, "| 0.001 seconds", "| 0 seconds"},
        {400 * Millisecond, "| 0.4 seconds", "| 0 seconds"},
        {500 * Millisecond, "| 0.5 seconds", "| 1 seconds"},
        {1500 * Millisecond, "| 1.5 seconds", "| 2 seconds"},
        {3500 * Millisecond, "| 3.5 seconds", "| 4 seconds"},
        {86400 * Second, "| 86400 seconds", "| 86400 seconds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connectorFor(c.nanos, PauseForm::Exact), c.file) << c.nanos;
        EXPECT_EQ(connectorFor(c.nanos, PauseForm::WholeSeconds), c.typed) << c.nanos;
    }
}

TEST(Preview, ALineAfterAReplyNamesTheLineItsPauseCountsFrom) {
    // C is timed from A, the last line that is not a reply, not from B.
    MessagesQueue reply = entry("text", "B", 5 * Second);
    reply.sender = 1;
    reply.replyTo = 1;
    FakeTerminal out(1);  // narrower than every piece: no margins
    printPreview({entry("text", "A", 0), reply, entry("text", "C", Second)}, out, PauseForm::Exact);
    EXPECT_EQ(out.written,
              "\nType text, A\n\n|\n| 5 seconds after User 1 displays message 1\n\u2228\n"
              "\nType text, B\n\n|\n| 1 seconds after message 1\n\u2228\n\nType text, C\n");
}

// Process 0 is the sequencer and a higher number is that user. The last argument says how many
// messages stand before the fault: 0 puts it ahead of the first message, 1 between the first two.
ProcessFault fault(ProcessFault::Kind kind, int process, std::int64_t wait, std::size_t after) {
    return ProcessFault{kind, process, wait, after};
}

// Shows pauses exactly, so 500 ms reads as 0.5 seconds.
std::string narrowPreview(const std::vector<MessagesQueue>& messages,
                          const std::vector<ProcessFault>& faults) {
    FakeTerminal out(1);  // narrower than every piece: no margins
    printPreview(messages, out, PauseForm::Exact, faults);
    return out.written;
}

TEST(Preview, CrashAndRestartLinesStandAtTheirPlaces) {
    using K = ProcessFault::Kind;
    const std::string a = "\nType text, A\n";
    const std::string b = "\nType text, B\n";
    // Starts with the empty line above the bar, which would hold the margin on a wider console.
    const auto gap = [](const char* seconds) {
        return std::string("\n|\n| ") + seconds + " seconds\n\u2228\n";
    };
    // A fault takes over as the line the next pause counts from, so B's 0.5 s stands after the
    // crash of User 2. In the second case A is no longer the first line, so its pause of 0 is
    // shown, while the crash now in front gets no connector.
    const struct {
        std::vector<ProcessFault> faults;
        std::string expected;
    } cases[] = {
        // Between two messages, each timed from the line before it.
        {{fault(K::Crash, 2, 2 * Second, 1)}, a + gap("2") + "\nUser 2 crashes\n" + gap("0.5") + b},
        // Before the first message and after the last, a crash and a restart in turn.
        {{fault(K::Crash, 0, 0, 0), fault(K::Crash, 3, Second, 2),
          fault(K::Restart, 3, 4 * Second, 2)},
         "\nThe sequencer crashes\n" + gap("0") + a + gap("0.5") + b + gap("1") +
             "\nUser 3 crashes\n" + gap("4") + "\nUser 3 restarts\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            narrowPreview({entry("text", "A", 0), entry("text", "B", 500 * Millisecond)}, c.faults),
            c.expected);
    }
}

TEST(Preview, ALineAfterAReplyTimedFromACrashNamesTheCrash) {
    // C is timed from User 2's crash, the last line before it that is not a reply.
    MessagesQueue reply = entry("text", "B", 5 * Second);
    reply.sender = 1;
    reply.replyTo = 1;
    // The crash stands after message 1 and so ahead of the reply. It directly follows the line it
    // is timed from and needs no name in its connector; C's 3 s do, since the reply lies between.
    EXPECT_EQ(narrowPreview({entry("text", "A", 0), reply, entry("text", "C", 3 * Second)},
                            {fault(ProcessFault::Kind::Crash, 0, Second, 1)}),
              "\nType text, A\n\n|\n| 1 seconds\n\u2228\n"
              "\nThe sequencer crashes\n\n|\n| 5 seconds after User 1 displays message 1\n\u2228\n"
              "\nType text, B\n\n|\n| 3 seconds after the sequencer crashes\n\u2228\n"
              "\nType text, C\n");
}

}  // namespace
}  // namespace qvaro
