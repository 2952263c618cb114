#pragma once
// Seeded draws: 64 random bits as a pure function of the seed and what they are
// for, so that a seeded run tells the same story on every run.

#include <cstdint>
#include <string_view>

namespace qvaro {

// What a draw is for, so that draws for different purposes never coincide.
enum class DrawPurpose : std::uint64_t {
    Delay = 1,
    Loss = 2,
    ResendDelay = 3,
    RequestDelay = 4,
    AnnouncementDelay = 5,
    UplinkDelay = 6,
    ProposalDelay = 7,
    FinalDelay = 8,
    StandbyDelay = 9,   // a copy or an announcement on its way to the standby
    TakeoverDelay = 10  // a message of a standby's takeover
};

// 64 random bits, a pure function of the seed and what they are for.
std::uint64_t seededBits(std::uint64_t seed, DrawPurpose purpose, std::uint64_t key, int user,
                         int attempt);

// A whole number below bound from the same bits, without bias.
std::uint64_t seededBelow(std::uint64_t seed, DrawPurpose purpose, std::uint64_t key, int user,
                          int attempt, std::uint64_t bound);

// The fixed part of the delay in nanoseconds: text 1 s, image 5 s, video 10 s,
// any other word 0.
std::int64_t fixedDelay(std::string_view messageType);

}  // namespace qvaro
