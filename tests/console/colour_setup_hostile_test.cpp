// The colour decision with hostile inputs: a kernel version text that could not
// be read (the program passes it on empty), one full of odd bytes, and
// variables that are very long or not UTF-8. An unreadable "/proc/version"
// cannot be arranged for the real program in a test, so it is covered here,
// through the pure decision.

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

#include "console/colour_setup.h"

namespace qvaro {
namespace {

constexpr OsVersion Windows11{10, 0, 22631};

struct HostileColourCase {
    const char* name;
    ColourEnvironment env;
    std::string procVersion;
    bool switches;
    bool colour;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const HostileColourCase& testCase, std::ostream* out) { *out << testCase.name; }

ColourEnvironment wsl() {
    ColourEnvironment env;
    env.wslDistroName = "Ubuntu";
    return env;
}

const std::string Huge(100 * 1024, 'x');
const std::string NotUtf8 = "\xff\xfe\xc0\xaf\xed\xa0\x80";

class HostileColourDecision : public ::testing::TestWithParam<HostileColourCase> {};

TEST_P(HostileColourDecision, Decides) {
    const HostileColourCase& c = GetParam();
    EXPECT_EQ(consoleNeedsSwitching(c.env, Windows11, c.procVersion), c.switches);
    EXPECT_EQ(colourEnabledFor(c.env), c.colour);
}

HostileColourCase withNoColor(const char* name, std::string value) {
    HostileColourCase c{name, {}, "", true, false};
    c.env.noColor = std::move(value);
    return c;
}

HostileColourCase withColorTerm(const char* name, std::string value, bool switches) {
    HostileColourCase c{name, {}, "", switches, true};
    c.env.colorTerm = std::move(value);
    return c;
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileColourDecision,
                         ::testing::Values(
                             // "/proc/version" unreadable: an empty text, so WSL is not recognised.
                             HostileColourCase{"WslKernelTextUnreadable", wsl(), "", true, true},
                             HostileColourCase{"WslKernelTextBinary", wsl(),
                                               std::string("\0\xff\x01Micro\0soft", 11), true,
                                               true},
                             HostileColourCase{"WslKernelTextMarkerAfterNul", wsl(),
                                               std::string("Linux\0Microsoft", 15), false, true},
                             withNoColor("NoColorHuge", Huge),
                             withNoColor("NoColorNotUtf8", NotUtf8),
                             withColorTerm("ColorTermHuge", Huge, false),
                             withColorTerm("ColorTermNotUtf8", NotUtf8, false),
                             withColorTerm("ColorTermEmpty", "", true)),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace qvaro
