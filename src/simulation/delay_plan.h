#pragma once
// How long each copy takes: the fixed part by type, and a random part of 0 to 4
// whole seconds that a scenario line may fix, a seed may decide, or the clock
// draws as in an unprepared run.

#include <cstdint>
#include <optional>
#include <vector>

#include "simulation/copy_plan.h"
#include "simulation/link.h"
#include "simulation/messages.h"

namespace qvaro {

struct DelayPlan {
    std::optional<std::uint64_t> seed;
    // copies[seq - 1][user - 1], where a scenario line fixed something.
    std::vector<std::vector<CopyPlan>> copies;

    // What the scenario says about one copy; Drawn when it says nothing.
    CopyPlan planFor(std::uint64_t seq, int user) const;
};

// What a draw is for, so that draws for different purposes never coincide.
enum class DrawPurpose : std::uint64_t {
    Delay = 1,
    Loss = 2,
    ResendDelay = 3,
    RequestDelay = 4,
    AnnouncementDelay = 5
};

// 64 random bits, a pure function of the seed and what they are for.
std::uint64_t seededBits(std::uint64_t seed, DrawPurpose purpose, std::uint64_t seq, int user,
                         int attempt);

// A whole number below bound from the same bits, without bias.
std::uint64_t seededBelow(std::uint64_t seed, DrawPurpose purpose, std::uint64_t seq, int user,
                          int attempt, std::uint64_t bound);

// The delay of the first sending of a copy in a seeded run: fixed by the
// scenario, else drawn from the seed.
std::int64_t seededCopyDelay(const DelayPlan& plan, std::uint64_t seed,
                             const MulticastMessage& copy, int user);

// The delay of the first sending of message seq's copy to user (from 1):
// fixed by the scenario, else from the seed, else drawn as an unprepared run draws.
std::int64_t copyDelay(const DelayPlan& plan, const MulticastMessage& copy, int user,
                       const LinkDeps& link);

}  // namespace qvaro
