/*
 * Checks the one-line log format of renderLogLine, which puts bars between a title, a label's word
 * and a text and ends with a line feed. A ColourGuard comes first in each test, since the same
 * call gives styled or plain bytes depending on the colour setting.
 */
#include "console/event_log.h"

#include <gtest/gtest.h>

#include "console/board.h"
#include "console/colour_guard.h"
#include "console/style.h"

namespace qvaro {
namespace {

TEST(EventLog, ALineIsTitleLabelWordAndTextSplitByBars) {
    const ColourGuard colour(false);
    EXPECT_EQ(renderLogLine("User 2", InfoLabel, "RECEIVED LAST SEQ 3, Timestamp 17"),
              "User 2 | INFO | RECEIVED LAST SEQ 3, Timestamp 17\n");
    EXPECT_EQ(renderLogLine("Sequencer", ErrorLabel, "x"), "Sequencer | ERROR | x\n");
    EXPECT_EQ(renderLogLine("Main", SuccessLabel, "SENT MESSAGE, Type text, a | b"),
              "Main | SUCCESS | SENT MESSAGE, Type text, a | b\n")
        << "a bar in the text stays in the last field";
}

TEST(EventLog, ColoursAreTheBoardsWhenColourIsOn) {
    const ColourGuard colour(true);
    const std::string line = renderLogLine("User 1", SuccessLabel, "DONE");
    EXPECT_EQ(line, SectionHeaderStyle.render("User 1") + " | " +
                        SuccessLabel.labelStyle.render("SUCCESS") + " | " +
                        SuccessLabel.messageStyle.render("DONE") + "\n");
    // The comparison above would also hold if both sides rendered without colour, so an escape
    // sequence has to be present.
    EXPECT_NE(line.find("\x1b["), std::string::npos);
    EXPECT_EQ(stripSgr(line), "User 1 | SUCCESS | DONE\n");
}

TEST(EventLog, ALineForAFileIsPlainWhateverTheRunsColour) {
    // With colour on, only the final false argument can make this line plain.
    const ColourGuard colour(true);
    // A word that carries a colour sequence of its own leaves none behind either.
    EXPECT_EQ(renderLogLine("User 2", ErrorLabel, "RECEIVED \x1b[31mred\x1b[0m", false),
              "User 2 | ERROR | RECEIVED red\n");
}

}  // namespace
}  // namespace qvaro
