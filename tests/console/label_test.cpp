/*
 * Pins the exact bytes that a label gives for a message: a padded word, a space, then the text,
 * with later lines indented under the first. Expected strings are built from small helpers for the
 * doubled colour codes, and each test sets colour through a ColourGuard before rendering. Rendered
 * strings are compared directly, while printLine is checked through a terminal that keeps what it
 * is given.
 */
#include "console/label.h"

#include <gtest/gtest.h>

#include <ostream>

#include "colour_guard.h"
#include "console/terminal.h"

namespace qvaro {
namespace {

// These strings must stay above Block and Indent, which are built from them: namespace constants
// in one file are initialized in order of definition.
const std::string E = "\x1b";
const std::string R = E + "[0m" + E + "[0m";

// Opening codes are expected two in a row, matched by the two resets in R: twice("91") is ESC[91m
// ESC[91m.
std::string twice(const std::string& code) { return E + "[" + code + "m" + E + "[" + code + "m"; }

class CapturingTerminal final : public Terminal {
public:
    std::string written;
    void write(std::string_view bytes) override { written.append(bytes); }
    int windowColumns() override { return 0; }
    int reachableRows() override { return 0; }
    void drawRows(int, std::span<const std::string_view>) override {}
};

TEST(LabelPrinter, WorkedExamplesWithColour) {
    ColourGuard on(true);
    CapturingTerminal out;
    ErrorLabel.printLine("Please enter the correct message type", out);
    EXPECT_EQ(out.written, twice("30;101") + "  ERROR  " + R + " " + twice("91") +
                               "Please enter the correct message type" + R + "\n");

    EXPECT_EQ(SuccessLabel.renderFormatLine("%s", {"OK"}),
              twice("30;42") + " SUCCESS " + R + " " + twice("32") + "OK" + R + "\n");

    // The second line repeats the label's colours over six spaces, the width of " INFO ", so both
    // texts start in column 7, counting from 0.
    EXPECT_EQ(InfoLabel.renderFormat("%s\n%s\n", {"first", "second"}),
              twice("30;46") + " INFO " + R + " " + twice("96") + "first" + R + "\n" +
                  twice("30;46") + "      " + R + " " + twice("96") + "second" + R + "\n");
}

TEST(LabelPrinter, WorkedExamplesWithoutColour) {
    ColourGuard off(false);
    CapturingTerminal out;
    ErrorLabel.printLine("Please enter the correct message type", out);
    EXPECT_EQ(out.written, "  ERROR   Please enter the correct message type\n");
    EXPECT_EQ(SuccessLabel.renderFormatLine("%s", {"OK"}), " SUCCESS  OK\n");
    EXPECT_EQ(InfoLabel.renderFormat("%s\n%s\n", {"first", "second"}),
              " INFO  first\n       second\n");
}

struct LayoutCase {
    const char* name;
    std::string message;
    std::string colourOn;
    std::string colourOff;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const LayoutCase& testCase, std::ostream* out) { *out << testCase.name; }

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, SuccessLabelRender) {
    const LayoutCase& c = GetParam();
    {
        ColourGuard on(true);
        EXPECT_EQ(SuccessLabel.render(c.message), c.colourOn);
    }
    {
        ColourGuard off(false);
        EXPECT_EQ(SuccessLabel.render(c.message), c.colourOff);
    }
}

// Block opens the first line and Indent every later one; both fill nine columns before the
// separating space, which gives the ten spaces in the plain cases.
const std::string Block = twice("30;42") + " SUCCESS " + R + " ";
const std::string Indent = "\n" + twice("30;42") + "         " + R + " ";
std::string msg(const std::string& text) { return twice("32") + text + R; }

// A trailing run of line feeds shrinks to one outside the styling, but leading and inner empty
// lines keep their rows: "a\n\nb" gives three.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LayoutTest,
    ::testing::Values(
        LayoutCase{"Empty", "", Block + msg(""), " SUCCESS  "},
        LayoutCase{"OnlyLineFeeds", "\n\n\n", Block + msg("") + "\n", " SUCCESS  \n"},
        LayoutCase{"TrailingLineFeedsCollapse", "a\n\n", Block + msg("a") + "\n", " SUCCESS  a\n"},
        LayoutCase{"LeadingLineFeed", "\nb", Block + msg("") + Indent + msg("b"),
                   " SUCCESS  \n          b"},
        LayoutCase{"EmptyInnerLine", "a\n\nb",
                   Block + msg("a") + Indent + msg("") + Indent + msg("b"),
                   " SUCCESS  a\n          \n          b"},
        LayoutCase{"CarriageReturnIsNoBreak", "a\rb", Block + msg("a\rb"), " SUCCESS  a\rb"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// renderFormatLine adds its line feed even after a text ending in one; printLine leaves just one.
TEST(LabelPrinter, OnlyRenderFormatLineEndsWithTwoLineFeeds) {
    ColourGuard off(false);
    EXPECT_EQ(InfoLabel.renderFormatLine("%s\n", {"x"}), " INFO  x\n\n");
    CapturingTerminal out;
    InfoLabel.printLine("x\n", out);
    EXPECT_EQ(out.written, " INFO  x\n");
}

TEST(LabelPrinter, TheThreeFormsOfTheSimulationAgree) {
    for (const bool colour : {true, false}) {
        ColourGuard guard(colour);
        // No line feed in this format, since the call adds it; renderFormat below needs its own to
        // match.
        const std::string viaLine = SuccessLabel.renderFormatLine(
            "SENT MESSAGE, Timestamp %v, Type %s, %s", {std::int64_t{1700000000}, "text", "hi"});
        const std::string viaFormat = SuccessLabel.renderFormat(
            "SENT MESSAGE, Timestamp %v, Type %s, %s\n", {std::int64_t{1700000000}, "text", "hi"});
        CapturingTerminal out;
        SuccessLabel.printLine("SENT MESSAGE, Timestamp 1700000000, Type text, hi", out);
        EXPECT_EQ(viaLine, viaFormat);
        EXPECT_EQ(viaLine, out.written);
    }
}

}  // namespace
}  // namespace qvaro
