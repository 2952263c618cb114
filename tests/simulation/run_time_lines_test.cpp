// A story's lines say when in run time, the time of the pictures: every line of
// a run with the same decimals, the fewest that write each instant exactly; they
// stay short enough to read on a classroom console.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console/colour_guard.h"
#include "console/label.h"
#include "console/width.h"
#include "core/scenario/scenario_file.h"
#include "core/story/story.h"
#include "core/text/format.h"
#include "core/text/run_time.h"

namespace qvaro {
namespace {

constexpr std::int64_t S = NanosPerSecond;
constexpr std::int64_t Ms = NanosPerSecond / 1000;

TEST(RunTimeLines, TheFewestDecimalsThatWriteEveryInstantExactly) {
    const struct {
        std::vector<std::int64_t> instants;
        int decimals;
    } cases[] = {
        {{}, 1},          {{0, 3 * S}, 1}, {{S, 2500 * Ms}, 1}, {{S, 2500 * Ms, 2250 * Ms}, 2},
        {{S, 1 * Ms}, 3}, {{S, 1}, 9},
    };
    for (const auto& c : cases) EXPECT_EQ(runTimeDecimals(c.instants), c.decimals);
    EXPECT_EQ(runTimeStamp(2250 * Ms, 2), "at 2.25 s");
    EXPECT_EQ(runTimeStamp(S, 2), "at 1.00 s");
    EXPECT_EQ(runTimeStamp(86400 * S + 1, 9), "at 86400.000000001 s");
    EXPECT_EQ(runTimeStamp(0, 1), "at 0.0 s");
}

Scenario scenarioOf(const std::string& text, std::vector<SetupLine>* setup = nullptr) {
    auto parsed = parseScenario(text, MaxUserCount, setup);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    return std::holds_alternative<Scenario>(parsed) ? std::get<Scenario>(parsed) : Scenario{};
}

TEST(RunTimeLines, EveryLineOfARunHasTheRunsDecimalsAndItsOwnInstant) {
    // Instants 0, 1, 2.25 and 3.25: two decimals on every line.
    const Scenario scenario = scenarioOf("0 text A @0,0,0\n2.25 text B @0,0,0\n");
    StoryPlan plan;
    plan.copies = scenario.copies;
    const std::vector<RunEvent> events = computeRunTimeStory(scenario.messages, plan);
    ASSERT_FALSE(events.empty());
    static const std::regex stamp(", at ([0-9]+\\.[0-9]+) s");
    for (const RunEvent& e : events) {
        std::smatch at;
        if (!std::regex_search(e.text, at, stamp)) continue;  // lines that say no time
        EXPECT_EQ(at[1].str(), runTimeSeconds(e.instant, 2)) << e.text;
    }
    EXPECT_EQ(events.front().text, "SENT MESSAGE, at 0.00 s, Type text, A");
    EXPECT_EQ(events.back().text, "RECEIVED MESSAGE AND DISPLAY, at 3.25 s, Seq 2, Type text, B");
}

TEST(RunTimeLines, APlainLineAfterAReplyIsTimedFromTheLastLineThatIsNotOne) {
    // C goes 1 s after A, before User 1 has even displayed A (at 1 s) and sent B.
    const Scenario scenario = scenarioOf("0 text A @0,0,0\nre 1 5 u1 text B\n1 text C @0,0,0\n");
    StoryPlan plan;
    plan.copies = scenario.copies;
    std::int64_t sentB = -1, sentC = -1;
    for (const RunEvent& e : computeRunTimeStory(scenario.messages, plan)) {
        if (e.kind != EventKind::HandOver) continue;
        if (e.line == 2) sentB = e.instant;
        if (e.line == 3) sentC = e.instant;
    }
    EXPECT_EQ(sentC, 1 * S);
    EXPECT_EQ(sentB, 6 * S);  // User 1 displays A at 1 s, and answers 5 s later
}

std::string readExample(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// With 3 users, a line of a shipped example fits a 100-column console under
// every order it can run with, whatever the seed.
TEST(RunTimeLines, EveryLineOfTheExamplesFitsOneHundredColumns) {
    const ColourGuard colour(false);
    int examples = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(QVARO_SOURCE_DIR) + "/examples")) {
        if (file.path().extension() != ".txt") continue;
        ++examples;
        std::vector<SetupLine> setup;
        const Scenario scenario = scenarioOf(readExample(file.path()), &setup);
        StoryPlan plan;
        plan.users = 3;
        plan.copies = scenario.copies;
        for (const SetupLine& line : setup) plan.recover |= line.name == "recover";
        const bool losses = scenario.firstLoss.line != 0;
        for (const OrderName order : AllOrders) {
            if (losses && order != OrderName::Sequencer) continue;
            plan.order = order;
            for (const std::uint64_t seed : {1u, 7u, 99u}) {
                plan.seed = seed;
                plan.runTimeDecimals = storyDecimals(scenario.messages, plan);
                Story story(scenario.messages, plan);
                while (!story.over()) {
                    for (const BoardLine& line : story.step(0)) {
                        const std::string shown = labelFor(line.kind).render(line.text);
                        EXPECT_LE(DisplayWidth(shown), 100)
                            << file.path().filename() << " " << orderNameText(order) << ": "
                            << shown;
                    }
                }
            }
        }
    }
    EXPECT_GE(examples, 4);
}

}  // namespace
}  // namespace qvaro
