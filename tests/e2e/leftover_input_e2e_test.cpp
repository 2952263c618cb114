// The real program as a newcomer meets it: answers taken from a file or a pipe
// leave everything after the last answer's line to the next reader, and a
// Chinese, Japanese or Korean locale alone does not change how wide the program
// draws characters of ambiguous width.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "hostile_process.h"
#include "process.h"

namespace qvaro::e2e {
namespace {

// The variables that could change what the program writes.
const std::vector<std::string> DecisionVariables = {
    "NO_COLOR",     "COLORTERM",       "FORCE_COLOR",
    "TERM_PROGRAM", "ConEmuANSI",      "TERMINAL_EMULATOR",
    "TERM",         "WSL_DISTRO_NAME", "QVARO_EAST_ASIAN",
    "LANG",         "LC_ALL",          "LC_CTYPE"};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct LeftoverCase {
    const char* name;
    const char* command;  // %s stands for the program, the input file is answers.txt
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

class LeftoverInputDialogue : public ::testing::TestWithParam<LeftoverCase> {};

// The scenario is declined with "n"; the lines after it belong to `cat`. The
// declined line has a further word and CR LF, the lines after it a multi-byte
// character, so neither the rest-of-line handling nor the character decoding
// may take a byte too many.
TEST_P(LeftoverInputDialogue, TheNextReaderGetsEveryLineAfterTheLastAnswer) {
    char directory[] = "/tmp/qvaro-leftover-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string answers = std::string(directory) + "/answers.txt";
    const std::string after = "line after the final n\n\xe2\x80\x80second line\nthird";
    {
        FILE* file = std::fopen(answers.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string input = "text\nhi there\nend\nn please\r\n" + after;
        std::fwrite(input.data(), 1, input.size(), file);
        std::fclose(file);
    }
    std::string command = GetParam().command;
    command.replace(command.find("%s"), 2, quoted(programPath()));
    command.replace(command.find("%a"), 2, quoted(answers));
    const auto result =
        runCommand({"sh", "-c", command}, environmentWith({"NO_COLOR=1"}, DecisionVariables), 60);
    std::remove(answers.c_str());
    ::rmdir(directory);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "<<" + after + ">>");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LeftoverInputDialogue,
    ::testing::Values(
        LeftoverCase{"File", "{ %s >/dev/null; printf '<<'; cat; printf '>>'; } < %a"},
        LeftoverCase{"Pipe", "cat %a | { %s >/dev/null; printf '<<'; cat; printf '>>'; }"}),
    [](const auto& param) { return std::string(param.param.name); });

// Runs the dialogue to the confirmation, declined, with output to a pipe.
std::string declinedRun(const std::vector<std::string>& environment) {
    HostileRun run;
    run.input = "text\n\xe2\x80\xbb\xc2\xa7\xe2\x97\x8b\nend\nn\n";  // ambiguous-width characters
    run.unsetEnvironment = DecisionVariables;
    run.setEnvironment = environment;
    run.setEnvironment.emplace_back("NO_COLOR=1");
    const HostileOutcome outcome = runHostile(run);
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0);
    return outcome.output;
}

// On Linux and macOS the locale does not say how the terminal draws characters
// of ambiguous width, so it must not change a single byte; only the variable
// does (which also shows that the comparison can see the difference).
TEST(EastAsianLocaleDialogue, OnlyTheVariableTurnsTheModeOn) {
    const std::string plain = declinedRun({});
    ASSERT_FALSE(plain.empty());
    for (const char* locale : {"LANG=ja_JP.UTF-8", "LC_ALL=zh_CN.UTF-8", "LC_CTYPE=ko_KR.UTF-8"}) {
        EXPECT_EQ(declinedRun({locale}), plain) << locale;
    }
    EXPECT_NE(declinedRun({"QVARO_EAST_ASIAN=1"}), plain);
}

}  // namespace
}  // namespace qvaro::e2e
