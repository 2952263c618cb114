#include "cli/lesson_load.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace qvaro {
namespace {

Options optionsOf(std::vector<std::string_view> args) {
    auto parsed = parseOptions(args);
    EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    return std::get<Options>(parsed);
}

Scenario scenarioOf(std::string_view text) {
    auto parsed = parseScenario(text, MaxUsers);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed));
    return std::holds_alternative<Scenario>(parsed) ? std::get<Scenario>(parsed) : Scenario{};
}

TEST(LossRefused, ALostCopyIsShownWithTheSequencerAlone) {
    const Scenario lossy = scenarioOf("0 text a\n1 text b @1,x\n");
    EXPECT_FALSE(lossRefused(optionsOf({}), lossy, "l.txt"));
    EXPECT_FALSE(lossRefused(optionsOf({"--order", "sequencer"}), lossy, "l.txt"));
    EXPECT_EQ(lossRefused(optionsOf({"--order", "causal"}), lossy, "l.txt"),
              "l.txt:2:10: expected no lost copy (x) with order causal: losses and recovery are "
              "shown with the sequencer only\n");
    EXPECT_EQ(lossRefused(optionsOf({"--compare=sequencer"}), lossy, "l.txt"),
              "l.txt:2:10: expected no lost copy (x) in a comparison of orders: losses and "
              "recovery are shown with the sequencer only\n");
}

TEST(LossRefused, AScenarioWithoutLossesRunsUnderEveryOrder) {
    const Scenario plain = scenarioOf("0 text a\n1 text b @1,2\n");
    EXPECT_FALSE(lossRefused(optionsOf({"--order", "agreed"}), plain, "l.txt"));
    EXPECT_FALSE(lossRefused(optionsOf({"--compare"}), plain, "l.txt"));
}

TEST(LoadLesson, AnUnreadableFileIsRefusedWithItsReason) {
    Options options = optionsOf({"--scenario", "/no/such/dir/lesson.txt"});
    const auto loaded = loadLesson(options);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    const std::string& line = std::get<std::string>(loaded);
    EXPECT_EQ(line.rfind("/no/such/dir/lesson.txt:1:1: expected a readable scenario file (", 0), 0u)
        << line;
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace qvaro
