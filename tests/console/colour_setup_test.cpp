/*
 * Checks how the program decides on colour, in three layers. consoleNeedsSwitching,
 * colourEnabledFor and colourWanted work on values passed to them, so their tables can describe
 * any system. readColourEnvironment and setUpColourOutput look at the real environment, so those
 * tests change variables through EnvironmentGuard and put the process-wide colour state back
 * through ColourGuard. The last table follows a choice of colour through to the bytes of a
 * rendered log line.
 */
#include "console/colour_setup.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <ostream>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour_guard.h"
#include "console/event_log.h"
#include "console/label.h"

namespace qvaro {
namespace {

// The first two builds sit on either side of the limit, 10586. The build counts only together with
// the major number: 6.3 stays below the limit in spite of build 20000, while major 11 passes.
constexpr OsVersion Windows10Build10585{10, 0, 10585};
constexpr OsVersion Windows10Build10586{10, 0, 10586};
constexpr OsVersion Windows11{10, 0, 22631};
constexpr OsVersion Windows7{6, 1, 7601};
constexpr OsVersion FutureMajor{11, 0, 10586};
constexpr OsVersion Windows81HighBuild{6, 3, 20000};
// A build value whose low 16 bits (10000) are below the threshold although the whole value is not.
constexpr OsVersion Windows10UnreducedBuild{10, 0, 0x70000u + 10000u};

// The two kernel texts differ in the case of "Microsoft". The first holds the capitalised word and
// is recognised, and the second has it only in lower case and is not.
const std::string WslKernel =
    "Linux version 4.4.0-19041-Microsoft (Microsoft@Microsoft.com) (gcc version 5.4.0)";
const std::string Wsl2Kernel = "Linux version 5.15.90.1-microsoft-standard-WSL2 (gcc 11.2.0)";

// One environment and the answer expected for it. A version of std::nullopt stands for a system
// that reports none, which is different from reporting an old one.
struct SwitchCase {
    const char* name;
    ColourEnvironment env;
    std::optional<OsVersion> version;
    std::string procVersion;
    bool expected;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const SwitchCase& testCase, std::ostream* out) { *out << testCase.name; }

class ConsoleNeedsSwitchingTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ConsoleNeedsSwitchingTest, Decides) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(consoleNeedsSwitching(c.env, c.version, c.procVersion), c.expected);
}

// Sets one field, chosen by a pointer to member, in a copy of the given environment. The default
// argument starts from an environment with nothing set, so a table row names only what matters to
// it.
ColourEnvironment with(std::optional<std::string> ColourEnvironment::*field, std::string value,
                       ColourEnvironment env = {}) {
    env.*field = std::move(value);
    return env;
}

// Takes an environment to build on, so a row can add the JetBrains terminal to other variables and
// show which of the two wins.
ColourEnvironment jetBrains(ColourEnvironment env = {}) {
    env.terminalEmulator = "JetBrains-JediTerm";
    return env;
}

// Where rules meet, the rows fix their order. The JetBrains terminal wins over COLORTERM and
// ConEmuANSI, but a recognised WSL wins over JetBrains. A TERM of exactly "screen" takes away only
// the JetBrains rule: without a version the answer is false, yet on Windows 11 the version rule
// still makes it true. The table uses WslKernel and Wsl2Kernel, which are built at start-up in the
// order they are defined, so it has to stay below them.
const std::vector<SwitchCase> SwitchCases = {
    // The version rule on a console that shows no sequence-aware terminal.
    {"NoVersionReported", {}, std::nullopt, "", false},
    {"Windows10FirstBuildWithVirtualTerminal", {}, Windows10Build10586, "", true},
    {"Windows10LastBuildWithout", {}, Windows10Build10585, "", false},
    {"Windows11", {}, Windows11, "", true},
    {"Windows7AsWineReports", {}, Windows7, "", false},
    {"MajorBelowTenWithHighBuild", {}, Windows81HighBuild, "", false},
    {"MajorAboveTen", {}, FutureMajor, "", true},
    {"OnlyLow16BitsOfBuildCount", {}, Windows10UnreducedBuild, "", false},
    // Variables that name a terminal which interprets sequences by itself.
    {"ColorTermSet", with(&ColourEnvironment::colorTerm, "truecolor"), Windows11, "", false},
    {"ColorTermEmpty", with(&ColourEnvironment::colorTerm, ""), Windows11, "", true},
    {"ForceColorZeroStillSet", with(&ColourEnvironment::forceColor, "0"), Windows11, "", false},
    {"ForceColorEmpty", with(&ColourEnvironment::forceColor, ""), Windows11, "", true},
    {"AppleTerminal", with(&ColourEnvironment::termProgram, "Apple_Terminal"), Windows11, "",
     false},
    {"Terminus", with(&ColourEnvironment::termProgram, "Terminus"), Windows11, "", false},
    {"Hyper", with(&ColourEnvironment::termProgram, "Hyper"), Windows11, "", false},
    {"ITerm", with(&ColourEnvironment::termProgram, "iTerm.app"), Windows11, "", false},
    {"TermProgramOtherCase", with(&ColourEnvironment::termProgram, "iterm.app"), Windows11, "",
     true},
    {"TermProgramUnknown", with(&ColourEnvironment::termProgram, "vscode"), Windows11, "", true},
    {"ConEmuAnsiOn", with(&ColourEnvironment::conEmuAnsi, "ON"), Windows11, "", false},
    {"ConEmuAnsiLowerCase", with(&ColourEnvironment::conEmuAnsi, "on"), Windows11, "", true},
    {"ConEmuAnsiOff", with(&ColourEnvironment::conEmuAnsi, "OFF"), Windows11, "", true},
    // Windows Subsystem for Linux: both the name and the kernel text are needed.
    {"WslWithMicrosoftKernel", with(&ColourEnvironment::wslDistroName, "Ubuntu"), Windows11,
     WslKernel, false},
    {"WslNameButLowerCaseKernel", with(&ColourEnvironment::wslDistroName, "Ubuntu"), Windows11,
     Wsl2Kernel, true},
    {"WslNameEmpty", with(&ColourEnvironment::wslDistroName, ""), Windows11, WslKernel, true},
    {"WslNameUnset", {}, Windows11, WslKernel, true},
    // The JetBrains terminal switches on any version, whatever the other variables say.
    {"JetBrainsNoVersion", jetBrains(), std::nullopt, "", true},
    {"JetBrainsOldWindows", jetBrains(), Windows7, "", true},
    {"JetBrainsWithColorTerm", jetBrains(with(&ColourEnvironment::colorTerm, "truecolor")),
     std::nullopt, "", true},
    {"JetBrainsWithConEmu", jetBrains(with(&ColourEnvironment::conEmuAnsi, "ON")), std::nullopt, "",
     true},
    {"JetBrainsTermXterm", jetBrains(with(&ColourEnvironment::term, "xterm")), std::nullopt, "",
     true},
    {"JetBrainsInScreen", jetBrains(with(&ColourEnvironment::term, "screen")), std::nullopt, "",
     false},
    {"JetBrainsInScreenOnWindows10", jetBrains(with(&ColourEnvironment::term, "screen")), Windows11,
     "", true},
    {"JetBrainsInScreen256", jetBrains(with(&ColourEnvironment::term, "screen-256color")),
     std::nullopt, "", true},
    {"JetBrainsUnderWsl", jetBrains(with(&ColourEnvironment::wslDistroName, "Debian")),
     std::nullopt, WslKernel, false},
    {"JetBrainsNameOtherCase", with(&ColourEnvironment::terminalEmulator, "jetbrains-jediterm"),
     std::nullopt, "", false},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Environments, ConsoleNeedsSwitchingTest, ::testing::ValuesIn(SwitchCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ColourEnabledFor, OnlyANonEmptyNoColorTurnsColourOff) {
    EXPECT_TRUE(colourEnabledFor({}));
    // An empty NO_COLOR counts as unset. Otherwise the content does not matter: "0" and a single
    // space turn colour off just as "1" does.
    EXPECT_TRUE(colourEnabledFor(with(&ColourEnvironment::noColor, "")));
    EXPECT_FALSE(colourEnabledFor(with(&ColourEnvironment::noColor, "1")));
    EXPECT_FALSE(colourEnabledFor(with(&ColourEnvironment::noColor, "0")));
    EXPECT_FALSE(colourEnabledFor(with(&ColourEnvironment::noColor, " ")));
}

// Sets or removes one environment variable for a test and puts it back afterwards.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after the variable is changed. If the variable was unset, saved_ stays
        // empty.
        if (const char* old = ::getenv(name)) saved_ = old;
        // A null value means that the variable is removed for the test, while "" sets it to an
        // empty text. The colour rules tell the two apart.
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvironmentGuard() {
        // A variable that was unset before is removed again and not left empty, which
        // readColourEnvironment would report differently.
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, and possibly too early, when the first of
    // the two goes out of scope.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard. The string literals passed in
    // these tests do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(ReadColourEnvironment, TellsUnsetFromEmpty) {
    EnvironmentGuard unset("COLORTERM", nullptr);
    EnvironmentGuard empty("TERM_PROGRAM", "");
    EnvironmentGuard set("ConEmuANSI", "ON");
    // Must come after the three guards, since it reads the variables as they are at this moment.
    const ColourEnvironment env = readColourEnvironment();
    EXPECT_EQ(env.colorTerm, std::nullopt);
    EXPECT_EQ(env.termProgram, std::optional<std::string>(""));
    EXPECT_EQ(env.conEmuAnsi, std::optional<std::string>("ON"));
}

// Standard output as a console or as a file or pipe, asked nothing but that.
class OutputKind final : public Terminal {
public:
    explicit OutputKind(bool console) : console_(console) {}
    void write(std::string_view) override {}
    bool isConsole() override {
        // Counts the questions, so that a test can show that a decision was made without looking
        // at the output.
        ++asked;
        return console_;
    }
    int windowColumns() override { return console_ ? 80 : 0; }
    int reachableRows() override { return console_ ? 24 : 0; }
    void drawRows(int, std::span<const std::string_view>) override {}
    int asked = 0;

private:
    bool console_;
};

// The colour rule: one row per situation a person meets.
struct ColourCase {
    const char* name;
    bool withOptions;
    // Rows without options carry Auto.
    ColourChoice choice;
    bool console;
    const char* noColor;  // nullptr: unset
    bool expected;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const ColourCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::vector<ColourCase> ColourCases = {
    // Without options: colour unless NO_COLOR, whether piped or not, as always.
    {"NoOptionsConsole", false, ColourChoice::Auto, true, nullptr, true},
    {"NoOptionsPipe", false, ColourChoice::Auto, false, nullptr, true},
    {"NoOptionsPipeEmptyNoColor", false, ColourChoice::Auto, false, "", true},
    {"NoOptionsConsoleNoColor", false, ColourChoice::Auto, true, "1", false},
    {"NoOptionsPipeNoColor", false, ColourChoice::Auto, false, "1", false},
    // With options and no --color: a console only, and not under NO_COLOR.
    {"AutoConsole", true, ColourChoice::Auto, true, nullptr, true},
    {"AutoConsoleEmptyNoColor", true, ColourChoice::Auto, true, "", true},
    {"AutoPipe", true, ColourChoice::Auto, false, nullptr, false},
    {"AutoConsoleNoColor", true, ColourChoice::Auto, true, "1", false},
    {"AutoPipeNoColor", true, ColourChoice::Auto, false, "1", false},
    // --color=always: wherever the output goes; the command line outranks NO_COLOR.
    {"AlwaysConsole", true, ColourChoice::Always, true, nullptr, true},
    {"AlwaysPipe", true, ColourChoice::Always, false, nullptr, true},
    {"AlwaysPipeNoColor", true, ColourChoice::Always, false, "1", true},
    // --color=never: nowhere.
    {"NeverConsole", true, ColourChoice::Never, true, nullptr, false},
    {"NeverPipe", true, ColourChoice::Never, false, nullptr, false},
    {"NeverConsoleEmptyNoColor", true, ColourChoice::Never, true, "", false},
};

class ColourRuleTest : public ::testing::TestWithParam<ColourCase> {};

// The kind of output is passed in as a plain bool, so this test needs neither a terminal nor the
// real environment.
TEST_P(ColourRuleTest, DecidesFromOptionsOutputAndEnvironment) {
    const ColourCase& c = GetParam();
    ColourEnvironment env;
    // A null pointer must not reach the string assignment, and skipping it leaves the field unset,
    // as the row intends.
    if (c.noColor != nullptr) env.noColor = c.noColor;
    EXPECT_EQ(colourWanted(env, ColourRequest{c.withOptions, c.choice}, c.console), c.expected);
}

TEST_P(ColourRuleTest, SetsTheProcessWideSwitchForTheOutputGiven) {
    const ColourCase& c = GetParam();
    // The switch starts at the opposite of what is expected, so a setup that left it untouched
    // would fail. The guard also puts the former state back at the end.
    ColourGuard restore(!c.expected);
    // setUpColourOutput takes no environment as an argument, so the row's NO_COLOR has to be
    // placed in the real one before the call.
    EnvironmentGuard noColor("NO_COLOR", c.noColor);
    OutputKind out(c.console);
    setUpColourOutput(ColourRequest{c.withOptions, c.choice}, out);
    EXPECT_EQ(colourEnabled, c.expected);
    // Without options the answer rests on NO_COLOR alone, so the terminal must not even be asked
    // whether it is a console.
    if (!c.withOptions) {
        EXPECT_EQ(out.asked, 0) << "the run without options does not depend on its output";
    }
}

// Both tests above run for every row, so the pure rule and the setup that applies it are held to
// the same table.
INSTANTIATE_TEST_SUITE_P(Situations, ColourRuleTest, ::testing::ValuesIn(ColourCases),
                         [](const auto& param) { return std::string(param.param.name); });

// One log line as each way of choosing colour writes it, to the byte: every
// styled piece of a run with options has one sequence in and one out; the run
// without options keeps its doubled sequences.
struct ColourLineCase {
    // line is the complete expected log line, so a missing or doubled sequence shows up as well as
    // a wrong colour.
    const char* name;
    bool withOptions;
    ColourChoice choice;
    bool console;
    std::string line;
};

void PrintTo(const ColourLineCase& testCase, std::ostream* out) { *out << testCase.name; }

// These strings are built from one another at start-up, in the order they are defined, and the
// table below copies them. Moving one above a string it uses would read that string before it
// exists.
const std::string E = "\x1b";
const std::string PlainLine = "User 2 | INFO | hi\n";
// Name, label and text are styled separately, and the " | " between them stays unstyled. A piece
// has one opening sequence and one reset.
const std::string ColouredOnce = E + "[1;33mUser 2" + E + "[0m | " + E + "[30;46mINFO" + E +
                                 "[0m | " + E + "[96mhi" + E + "[0m\n";
// The same three pieces with both the opening sequence and the reset written twice, as in "[1;33m"
// twice, "User 2", then "[0m" twice.
const std::string ColouredTwice = E + "[1;33m" + E + "[1;33mUser 2" + E + "[0m" + E + "[0m | " + E +
                                  "[30;46m" + E + "[30;46mINFO" + E + "[0m" + E + "[0m | " + E +
                                  "[96m" + E + "[96mhi" + E + "[0m" + E + "[0m\n";

// The last two rows show that a run without options ignores the kind of output: a pipe gets the
// same doubled sequences as a console. With options, Auto on a pipe gives the plain line.
const std::vector<ColourLineCase> ColourLineCases = {
    {"AlwaysConsole", true, ColourChoice::Always, true, ColouredOnce},
    {"AlwaysPipe", true, ColourChoice::Always, false, ColouredOnce},
    {"AutoConsole", true, ColourChoice::Auto, true, ColouredOnce},
    {"AutoPipe", true, ColourChoice::Auto, false, PlainLine},
    {"NeverConsole", true, ColourChoice::Never, true, PlainLine},
    {"NeverPipe", true, ColourChoice::Never, false, PlainLine},
    {"NoOptionsConsole", false, ColourChoice::Auto, true, ColouredTwice},
    {"NoOptionsPipe", false, ColourChoice::Auto, false, ColouredTwice},
};

class ColourLineTest : public ::testing::TestWithParam<ColourLineCase> {};

TEST_P(ColourLineTest, WritesEachStyledPieceInItsSequencesOnce) {
    const ColourLineCase& c = GetParam();
    // The guard restores the wrap as well as the switch. The line checked here depends on both, as
    // the single and doubled sequences show.
    ColourGuard restore(false);
    // Removed so that a NO_COLOR set where the tests are run cannot turn the Auto and no-options
    // rows plain.
    EnvironmentGuard noColor("NO_COLOR", nullptr);
    OutputKind out(c.console);
    setUpColourOutput(ColourRequest{c.withOptions, c.choice}, out);
    EXPECT_EQ(renderLogLine("User 2", InfoLabel, "hi"), c.line);
    // The last argument turns styling off for this one line, so the result is plain even in the
    // rows where the process-wide switch is on.
    EXPECT_EQ(renderLogLine("User 2", InfoLabel, "hi", false), PlainLine) << "a --log file's line";
}

INSTANTIATE_TEST_SUITE_P(Situations, ColourLineTest, ::testing::ValuesIn(ColourLineCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qvaro
