// The real program against hostile input, output, terminals and environments.
// Whatever it is given it ends by itself with exit status 0, is never killed
// by a signal, writes nothing to standard error, and still writes what it can.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "hostile_process.h"

namespace qvaro::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view TypePrompt =
    "Please choose message type (Text, Image, Video) or 'End' to stop: ";
constexpr std::string_view ConfirmPrompt =
    "Your messages will be sent to sequencer in the order as shown above. Continue? [Y]es, [N]o: ";
constexpr std::string_view StartLine = "The visualization will start now...";
constexpr std::string_view WrongType = "Please enter the correct message type\n";

// The variables that could change what the program writes; every run starts
// without them unless a case sets one, so the host's locale or terminal
// settings do not leak into the expectations.
const std::vector<std::string> DecisionVariables = {
    "NO_COLOR",     "COLORTERM",       "FORCE_COLOR",
    "TERM_PROGRAM", "ConEmuANSI",      "TERMINAL_EMULATOR",
    "TERM",         "WSL_DISTRO_NAME", "QVARO_EAST_ASIAN",
    "LANG",         "LC_ALL",          "LC_CTYPE"};

HostileRun plainRun(std::string input) {
    HostileRun run;
    run.input = std::move(input);
    run.unsetEnvironment = DecisionVariables;
    run.setEnvironment = {"NO_COLOR=1"};
    return run;
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The text without SGR sequences (ESC "[" then digits, ";" or "?", then "m").
std::string withoutSgr(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                                       text[j] == ';' || text[j] == '?'))
                ++j;
            if (j > i + 2 && j < text.size() && text[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// The checks every run shares.
::testing::AssertionResult endedCleanly(const HostileOutcome& outcome) {
    if (outcome.timedOut) return ::testing::AssertionFailure() << "hung: killed after the timeout";
    if (!outcome.exited)
        return ::testing::AssertionFailure() << "ended by signal " << outcome.signal;
    if (outcome.exitStatus != 0)
        return ::testing::AssertionFailure() << "exit status " << outcome.exitStatus;
    if (!outcome.error.empty())
        return ::testing::AssertionFailure() << "standard error: " << outcome.error.substr(0, 4000);
    return ::testing::AssertionSuccess();
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

// One text entry per word, then "end" and the confirmation answer.
std::string scenario(std::size_t entries, std::string_view confirmation) {
    std::string input;
    for (std::size_t i = 0; i < entries; ++i) input += "text\nw" + std::to_string(i) + "\n";
    input += "end\n";
    input += confirmation;
    input += "\n";
    return input;
}

const std::string Megabyte(1 << 20, 'a');

// ---------------------------------------------------------------------------
// Standard input.

struct InputCase {
    const char* name;
    std::string input;
    std::vector<std::string> contains;  // pieces the output must hold
    std::string endsWith;               // what the output must end with ("" for any)
    std::string sameOutputAs;           // an input that must give the same output ("" for none)
    std::size_t maxTypePrompts = 1000000;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const InputCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::vector<InputCase> InputCases = {
    // End of input at every prompt: the dialogue stops asking and ends.
    {"EndAtFirstTypePrompt", "", {}, "", "", 2},
    {"EndAtContentPrompt", "text\n", {"Type text, \n"}, std::string(ConfirmPrompt), "", 2},
    {"EndAtSecondTypePrompt", "text\nhi\n", {"Type text, hi\n"}, std::string(ConfirmPrompt), "", 3},
    {"EndAtConfirmation",
     "text\nhi\nend\n",
     {"Type text, hi\n"},
     std::string(ConfirmPrompt),
     "",
     2},
    {"EndInsideWord", "text\nhi", {"Type text, hi\n"}, std::string(ConfirmPrompt), "", 3},
    {"EndInsideCharacter",
     "text\nh\xe2\x88",
     {"Type text, h\xe2\x88\n"},
     std::string(ConfirmPrompt),
     "",
     3},
    {"EndAfterBlanksOnly", "   \t  ", {std::string(WrongType)}, "", "", 2},
    // Words far longer than any console line.
    {"MegabyteContentWord",
     "text\n" + Megabyte + "\nend\nno\n",
     {"Type text, " + Megabyte + "\n"},
     std::string(ConfirmPrompt),
     "",
     2},
    {"MegabyteTypeWord", Megabyte + "\nend\nno\n", {std::string(WrongType)}, "", "", 4},
    {"MegabyteBlankLineWithoutEnd", std::string(1 << 20, ' '), {}, "", "", 2},
    {"MegabyteLineOfWords",
     "text\nhi " + repeat("x ", 1 << 19) + "\nend\nno\n",
     {"Type text, hi\n"},
     std::string(ConfirmPrompt),
     "",
     2},
    // NUL bytes are ordinary characters.
    {"NulInContent",
     std::string("text\nh\0i\nend\nno\n", 15),
     {std::string("Type text, h\0i\n", 15)},
     std::string(ConfirmPrompt),
     "",
     2},
    {"NulInType", std::string("te\0xt\nend\n", 10), {std::string(WrongType)}, "", "", 3},
    {"OnlyNuls", std::string(4096, '\0'), {std::string(WrongType)}, "", "", 2},
    // Bytes that are not UTF-8 stay in the word unchanged.
    {"InvalidUtf8Content",
     "text\n\xff\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xfe\nend\nno\n",
     {"Type text, \xff\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xfe\n"},
     std::string(ConfirmPrompt),
     "",
     2},
    {"InvalidUtf8Type", "\xc0\xa0text\n\xe0\x80\x80\nend\n", {std::string(WrongType)}, "", "", 4},
    // Lines of blanks only: every one is an empty answer.
    {"OnlyBlankLines",
     repeat(" \t\x0b\x0c\r \xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\xa8\xe3\x80\x80\n", 3) +
         "end\n",
     {repeat(WrongType, 1)},
     "",
     "",
     5},
    {"ManyEmptyLines", std::string(20000, '\n'), {}, "", "", 20001},
    // Line ends: CR LF reads like LF; a lone CR is a blank inside the line.
    {"CrLfLines", "text\r\nhi\r\nend\r\nno\r\n", {"Type text, hi\n"}, "", "text\nhi\nend\nno\n"},
    {"LoneCr", "text\rhi\nend\nno\n", {}, "", "text hi\nend\nno\n"},
    {"CrOnlyInput", std::string(1000, '\r'), {std::string(WrongType)}, "", "", 2},
    // Very many entries, declined.
    {"ThousandEntriesDeclined",
     scenario(1000, "no"),
     {"Type text, w0\n", "Type text, w999\n"},
     std::string(ConfirmPrompt),
     "",
     1001},
};

class HostileInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(HostileInput, EndsCleanlyAndKeepsWhatItCan) {
    const InputCase& c = GetParam();
    const HostileOutcome outcome = runHostile(plainRun(c.input));
    ASSERT_TRUE(endedCleanly(outcome));
    for (const std::string& piece : c.contains) {
        EXPECT_NE(outcome.output.find(piece), std::string::npos)
            << "missing: " << piece.substr(0, 80);
    }
    if (!c.endsWith.empty()) {
        EXPECT_TRUE(endsWith(outcome.output, c.endsWith));
    }
    EXPECT_LE(count(outcome.output, TypePrompt), c.maxTypePrompts);
    // No confirmation was given, so the run never starts.
    EXPECT_EQ(outcome.output.find(StartLine), std::string::npos);
    if (!c.sameOutputAs.empty()) {
        const HostileOutcome reference = runHostile(plainRun(c.sameOutputAs));
        ASSERT_TRUE(endedCleanly(reference));
        EXPECT_EQ(outcome.output, reference.output);
    }
}

INSTANTIATE_TEST_SUITE_P(Stdin, HostileInput, ::testing::ValuesIn(InputCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Standard output and input that cannot be used as usual.

struct StreamCase {
    const char* name;
    InputKind input;
    OutputKind output;
    std::size_t entries;
    const char* confirmation;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const StreamCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::vector<StreamCase> StreamCases = {
    {"OutputToFileDeclined", InputKind::Bytes, OutputKind::File, 200, "no"},
    {"OutputToFileConfirmed", InputKind::Bytes, OutputKind::File, 1, "yes"},
    {"OutputToDevFullDeclined", InputKind::Bytes, OutputKind::DevFull, 1000, "no"},
    {"OutputToDevFullConfirmed", InputKind::Bytes, OutputKind::DevFull, 1, "yes"},
    {"PipeClosedEarlyDeclined", InputKind::Bytes, OutputKind::ClosedEarly, 1000, "no"},
    {"PipeClosedEarlyConfirmed", InputKind::Bytes, OutputKind::ClosedEarly, 2, "yes"},
    {"OutputClosedDeclined", InputKind::Bytes, OutputKind::Closed, 100, "no"},
    {"OutputClosedConfirmed", InputKind::Bytes, OutputKind::Closed, 1, "yes"},
    {"InputClosed", InputKind::Closed, OutputKind::Pipe, 0, ""},
    {"InputIsDirectory", InputKind::Directory, OutputKind::Pipe, 0, ""},
};

class HostileOutput : public ::testing::TestWithParam<StreamCase> {};

TEST_P(HostileOutput, EndsCleanly) {
    const StreamCase& c = GetParam();
    HostileRun run = plainRun(scenario(c.entries, c.confirmation));
    run.inputKind = c.input;
    run.outputKind = c.output;
    // The banner alone is larger than this, so the reader goes away mid-dialogue.
    run.closeAfterBytes = 1000;
    const HostileOutcome outcome = runHostile(run);
    ASSERT_TRUE(endedCleanly(outcome));

    if (c.output == OutputKind::File) {
        // A file receives exactly what a pipe receives.
        HostileRun piped = run;
        piped.outputKind = OutputKind::Pipe;
        const HostileOutcome reference = runHostile(piped);
        ASSERT_TRUE(endedCleanly(reference));
        if (std::string_view(c.confirmation) == "no") {
            EXPECT_EQ(outcome.output, reference.output);
        } else {
            // A run's output holds timestamps; its dialogue part must match.
            const std::size_t start = reference.output.find(StartLine);
            ASSERT_NE(start, std::string::npos);
            EXPECT_EQ(outcome.output.substr(0, start + StartLine.size()),
                      reference.output.substr(0, start + StartLine.size()));
        }
    }
    if (c.input != InputKind::Bytes) {
        // Unreadable input is the end of the input: one wrong type, then the end.
        EXPECT_LE(count(outcome.output, TypePrompt), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileOutput, ::testing::ValuesIn(StreamCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Terminals of odd sizes.

// Lines of terminal output with CR LF turned into LF.
std::vector<std::string> terminalLines(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
        if (output[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(output[i]);
        }
    }
    lines.push_back(line);
    return lines;
}

// Display columns of a text of one-column characters (the banner's blocks).
std::size_t narrowColumns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::size_t marginFor(int columns, std::size_t blockWidth) {
    const long margin = (static_cast<long>(columns) - static_cast<long>(blockWidth)) / 2;
    return margin >= 1 ? static_cast<std::size_t>(margin) : 0;
}

struct TerminalCase {
    const char* name;
    int rows;
    int columns;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const TerminalCase& testCase, std::ostream* out) { *out << testCase.name; }

class HostileTerminal : public ::testing::TestWithParam<TerminalCase> {};

HostileRun terminalRun(int rows, int columns, std::string input) {
    HostileRun run = plainRun(std::move(input));
    run.outputKind = OutputKind::Terminal;
    run.rows = rows;
    run.columns = columns;
    run.setEnvironment.push_back("TERM=xterm-256color");
    return run;
}

// The banner's first row as drawn with no margin, on a terminal too narrow
// for one, and its width (every row of the banner is padded to the same width).
const std::string& bannerRow() {
    static const std::string row = [] {
        const HostileOutcome outcome = runHostile(terminalRun(24, 1, "text\nhi\nend\nno\n"));
        return terminalLines(outcome.output).front();
    }();
    return row;
}

TEST_P(HostileTerminal, CentresForItsWidth) {
    const TerminalCase& c = GetParam();
    const HostileOutcome outcome =
        runHostile(terminalRun(c.rows, c.columns, "text\nhi\nend\nno\n"));
    ASSERT_TRUE(endedCleanly(outcome));
    const std::vector<std::string> lines = terminalLines(outcome.output);

    ASSERT_GT(narrowColumns(bannerRow()), 40u);
    EXPECT_EQ(lines.front(),
              std::string(marginFor(c.columns, narrowColumns(bannerRow())), ' ') + bannerRow());
    const auto entry = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Type text, hi") != std::string::npos;
    });
    ASSERT_NE(entry, lines.end());
    EXPECT_EQ(*entry, std::string(marginFor(c.columns, 13), ' ') + "Type text, hi");
    EXPECT_TRUE(endsWith(outcome.output, ConfirmPrompt));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileTerminal,
    ::testing::Values(TerminalCase{"Width1", 24, 1}, TerminalCase{"Width20", 24, 20},
                      TerminalCase{"Width49", 24, 49}, TerminalCase{"Width50", 24, 50},
                      TerminalCase{"Width51", 24, 51}, TerminalCase{"Width300", 24, 300},
                      TerminalCase{"Height5", 5, 80}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HostileTerminalResize, NextCentredPrintUsesTheNewWidth) {
    HostileRun run = terminalRun(24, 80, "text\nhi\nend\nno\n");
    run.resizeAfter = std::string(TypePrompt);
    run.resizeRows = 30;
    run.resizeColumns = 120;
    run.typeAfterResize = true;
    const HostileOutcome outcome = runHostile(run);
    ASSERT_TRUE(endedCleanly(outcome));
    const std::vector<std::string> lines = terminalLines(outcome.output);
    EXPECT_EQ(lines.front(),
              std::string(marginFor(80, narrowColumns(bannerRow())), ' ') + bannerRow());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string(marginFor(120, 13), ' ') + "Type text, hi"),
              lines.end());
}

TEST(HostileTerminalResize, ResizeDuringTheRun) {
    HostileRun run = terminalRun(24, 80, "text\nhi\nend\nyes\n");
    run.resizeAfter = std::string(StartLine);
    run.resizeRows = 6;
    run.resizeColumns = 30;
    run.timeout = 60s;
    const HostileOutcome outcome = runHostile(run);
    ASSERT_TRUE(endedCleanly(outcome));
    EXPECT_NE(outcome.output.find(StartLine), std::string::npos);
}

// TERM plays no part on these terminals: unset, "dumb" and a full terminal
// name give the same bytes.
TEST(HostileTerminalKind, TermUnsetOrDumbChangesNothing) {
    const HostileOutcome reference = runHostile(terminalRun(24, 80, "text\nhi\nend\nno\n"));
    ASSERT_TRUE(endedCleanly(reference));
    HostileRun unset = terminalRun(24, 80, "text\nhi\nend\nno\n");
    unset.setEnvironment.pop_back();
    HostileRun dumb = unset;
    dumb.setEnvironment.push_back("TERM=dumb");
    for (const HostileRun& run : {unset, dumb}) {
        const HostileOutcome outcome = runHostile(run);
        ASSERT_TRUE(endedCleanly(outcome));
        EXPECT_EQ(outcome.output, reference.output);
    }
}

// NO_COLOR on a terminal: set, no sequence at all; empty, colour as if unset.
TEST(HostileTerminalKind, NoColorSetOrEmpty) {
    HostileRun coloured = terminalRun(24, 80, "text\nhi\nend\nno\n");
    coloured.setEnvironment = {"TERM=xterm-256color"};
    const HostileOutcome reference = runHostile(coloured);
    ASSERT_TRUE(endedCleanly(reference));
    ASSERT_NE(reference.output.find("\x1b[94m"), std::string::npos);

    HostileRun empty = coloured;
    empty.setEnvironment.push_back("NO_COLOR=");
    const HostileOutcome withEmpty = runHostile(empty);
    ASSERT_TRUE(endedCleanly(withEmpty));
    EXPECT_EQ(withEmpty.output, reference.output);

    HostileRun set = coloured;
    set.setEnvironment.push_back("NO_COLOR=1");
    const HostileOutcome withSet = runHostile(set);
    ASSERT_TRUE(endedCleanly(withSet));
    EXPECT_EQ(withSet.output.find("\x1b["), std::string::npos);
    EXPECT_EQ(withSet.output, withoutSgr(reference.output));
}

// ---------------------------------------------------------------------------
// Environment variables with odd values.

enum class Effect { None, NoColour };

struct EnvironmentCase {
    std::string name;
    std::string variable;
    std::string value;
    Effect effect;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const EnvironmentCase& testCase, std::ostream* out) { *out << testCase.name; }

std::vector<EnvironmentCase> environmentCases() {
    const std::string huge(100 * 1024, 'x');
    const std::string notUtf8 = "\xff\xfe\xc0\xaf\xed\xa0\x80";
    std::vector<EnvironmentCase> cases;
    for (const std::string& variable : DecisionVariables) {
        // A non-empty NO_COLOR turns colour off, whatever the value.
        const Effect nonEmpty = variable == "NO_COLOR" ? Effect::NoColour : Effect::None;
        cases.push_back({variable + "_Empty", variable, "", Effect::None});
        cases.push_back({variable + "_100KB", variable, huge, nonEmpty});
        cases.push_back({variable + "_NotUtf8", variable, notUtf8, nonEmpty});
    }
    return cases;
}

class HostileEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(HostileEnvironment, ChangesOnlyWhatItShould) {
    const EnvironmentCase& c = GetParam();
    HostileRun base = plainRun("text\nhi\nend\nno\n");
    base.setEnvironment.clear();  // colour on unless the case turns it off
    static const HostileOutcome reference = runHostile(base);
    ASSERT_TRUE(endedCleanly(reference));
    ASSERT_NE(reference.output.find("\x1b[94m"), std::string::npos);

    HostileRun run = base;
    run.setEnvironment = {c.variable + "=" + c.value};
    const HostileOutcome outcome = runHostile(run);
    ASSERT_TRUE(endedCleanly(outcome));
    if (c.effect == Effect::NoColour) {
        EXPECT_EQ(outcome.output, withoutSgr(reference.output));
    } else {
        EXPECT_EQ(outcome.output, reference.output);
    }
}

INSTANTIATE_TEST_SUITE_P(Variables, HostileEnvironment, ::testing::ValuesIn(environmentCases()),
                         [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// A thousand messages entered at once and confirmed: three thousand deliveries
// and a board of several thousand rows redrawn after every event, to /dev/null.

TEST(HostileLongRun, ThousandMessagesConfirmed) {
    HostileRun run = plainRun(scenario(1000, "yes"));
    run.outputKind = OutputKind::DevNull;
    run.timeout = 90s;
    const HostileOutcome outcome = runHostile(run);
    ASSERT_TRUE(endedCleanly(outcome));
    std::printf("thousand-message run: %lld ms\n", static_cast<long long>(outcome.elapsed.count()));
}

}  // namespace
}  // namespace qvaro::e2e
