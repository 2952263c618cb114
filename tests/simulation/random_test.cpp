/*
 * Checks the numbers SplitMixRandom draws: their range, their repeatability from a seed and their
 * spread over five values. The tests construct or reseed a generator, call below and judge the
 * draws alone. The last test drives the one shared generator from four threads at once and can
 * therefore check no more than the range.
 */
#include "simulation/program_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

namespace qvaro {
namespace {

class RandomBound : public testing::TestWithParam<std::uint64_t> {};

TEST_P(RandomBound, DrawsStayBelowTheBound) {
    SplitMixRandom random(99);
    const std::uint64_t bound = GetParam();
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t x = random.below(bound);
        if (bound == 0) {
            EXPECT_EQ(x, 0u);
        } else {
            EXPECT_LT(x, bound);
        }
    }
}

// 2^63 + 1 rejects almost half of all 64-bit values: the loop must still end.
INSTANTIATE_TEST_SUITE_P(Bounds, RandomBound,
                         testing::Values(0u, 1u, 2u, 5u, 7u, 1000u, (1ULL << 63) + 1,
                                         ~std::uint64_t{0}));

TEST(Random, TheSameSeedGivesTheSameDraws) {
    SplitMixRandom a(0);
    SplitMixRandom b(12345);
    a.reseed(1'700'000'000'123'456'789);
    b.reseed(1'700'000'000'123'456'789);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.below(5), b.below(5));
}

TEST(Random, DrawsBelowFiveAreUniform) {
    SplitMixRandom random(1);
    std::array<int, 5> counts{};
    constexpr int Draws = 50'000;
    for (int i = 0; i < Draws; ++i) ++counts[random.below(5)];
    double chiSquare = 0;
    for (const int c : counts) {
        const double d = c - Draws / 5.0;
        // Each value is expected 10,000 times, so a count of 10,100 has d = 100 and adds 100 * 100
        // / 10,000 = 1.
        chiSquare += d * d / (Draws / 5.0);
    }
    EXPECT_LT(chiSquare, 18.5);  // 4 degrees of freedom, p = 0.001
}

TEST(Random, NeighbouringNanosecondSeedsGiveUnrelatedFirstDraws) {
    // Delivery tasks reseed from the clock a few nanoseconds apart.
    std::array<int, 5> counts{};
    SplitMixRandom random;
    for (std::uint64_t seed = 1'700'000'000'000'000'000; seed < 1'700'000'000'000'005'000; ++seed) {
        random.reseed(seed);
        ++counts[random.below(5)];
    }
    // 5,000 seeds should give each value about 1,000 draws, so the limit lets a count fall almost
    // 15% short.
    for (const int c : counts) EXPECT_GT(c, 850);
}

TEST(Random, TheProgramWideGeneratorIsSafeForManyTasks) {
    std::vector<std::thread> threads;
    std::array<std::vector<std::uint64_t>, 4> draws;
    for (std::size_t t = 0; t < draws.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Another thread may reseed between these two calls, so the draw need not follow
                // from this seed.
                programRandom().reseed(t * 1000 + static_cast<std::uint64_t>(i));
                draws[t].push_back(programRandom().below(5));
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& d : draws) {
        for (const auto x : d) EXPECT_LT(x, 5u);
    }
}

}  // namespace
}  // namespace qvaro
