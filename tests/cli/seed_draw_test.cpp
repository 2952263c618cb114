/*
 * Checks which seed drawSeeds gives a run's story and which one it marks for saving. The result
 * depends on the parsed options, a flag for a run with options, an optional scenario and a raw
 * entropy number. The tests pass fixed entropy, so the outcome is the same on any machine. A story
 * seed without a saved one means that the run was random but nothing asked for it to be
 * repeatable.
 */
#include "cli/seed_draw.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace qvaro {
namespace {

// The UsageError is read only when the expectation fails, because the streamed message is not
// evaluated otherwise. After such a failure std::get<Options> throws, so the test cannot go on
// with options that were never parsed.
Options optionsOf(std::vector<std::string_view> args) {
    auto parsed = parseOptions(args);
    EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    return std::get<Options>(parsed);
}

TEST(SeedDraw, AGivenSeedIsTheStorysAndTheSavedOne) {
    const RunSeeds seeds = drawSeeds(optionsOf({"--seed", "123456789"}), true, nullptr, 42);
    EXPECT_EQ(seeds.story, 123456789u);
    EXPECT_EQ(seeds.saved, 123456789u);
}

TEST(SeedDraw, ARunWithoutOptionsDrawsNothing) {
    const RunSeeds seeds = drawSeeds(Options{}, false, nullptr, 42);
    EXPECT_FALSE(seeds.story);
    EXPECT_FALSE(seeds.saved);
}

TEST(SeedDraw, ARunWithOptionsDrawsAShortSeedForItsStoryAlone) {
    const Options options = optionsOf({"--users", "4"});
    // Zero entropy must still give a seed of at least 1, and the nineteen-digit value must be
    // brought down to five digits at most.
    for (std::uint64_t entropy : {0ull, 1ull, 42ull, 1'797'369'196'000'000'000ull}) {
        const RunSeeds seeds = drawSeeds(options, true, nullptr, entropy);
        ASSERT_TRUE(seeds.story);
        EXPECT_GE(*seeds.story, 1u);
        EXPECT_LE(*seeds.story, 99'999u);
        // The same entropy draws the same seed.
        EXPECT_EQ(drawSeeds(options, true, nullptr, entropy).story, seeds.story);
        // Nothing asks that it be repeated, so no saved scenario keeps it.
        EXPECT_FALSE(seeds.saved);
    }
}

TEST(SeedDraw, ADrawnSeedIsKeptWhereTheRunMustBeRepeatable) {
    for (const auto& args :
         std::vector<std::vector<std::string_view>>{{"--seed", "random"},
                                                    {"--loss", "0.1"},
                                                    {"--recover"},
                                                    {"--compare"},
                                                    {"--save-scenario", "saved.txt"}}) {
        const RunSeeds seeds = drawSeeds(optionsOf(args), true, nullptr, 7);
        ASSERT_TRUE(seeds.story) << args.front();
        EXPECT_EQ(seeds.saved, seeds.story) << args.front();
    }
}

TEST(SeedDraw, ALessonThatLosesACopyKeepsItsDrawnSeed) {
    auto parsed = parseScenario("0 text a @x\n", MaxUsers);
    ASSERT_TRUE(std::holds_alternative<Scenario>(parsed));
    const Scenario lossy = std::get<Scenario>(parsed);
    const Options options = optionsOf({"--yes"});
    const RunSeeds seeds = drawSeeds(options, true, &lossy, 7);
    ASSERT_TRUE(seeds.story);
    EXPECT_EQ(seeds.saved, seeds.story);

    // The options and the entropy are the same as above and only the scenario differs, so the
    // missing saved seed is due to the scenario alone.
    auto plain = parseScenario("0 text a @2\n", MaxUsers);
    ASSERT_TRUE(std::holds_alternative<Scenario>(plain));
    EXPECT_FALSE(drawSeeds(options, true, &std::get<Scenario>(plain), 7).saved);
}

}  // namespace
}  // namespace qvaro
