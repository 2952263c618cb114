#pragma once
// The pseudo-random source of the link delays, behind an interface so tests can
// choose the draws, and the seeded generator a story draws from.

#include <cstdint>

namespace qvaro {

class Random {
public:
    virtual ~Random() = default;
    // Starts the sequence afresh from the seed.
    virtual void reseed(std::uint64_t seed) = 0;
    // A whole number drawn uniformly from 0 to bound - 1; 0 when bound is 0.
    virtual std::uint64_t below(std::uint64_t bound) = 0;
};

// A generator of the same kind for one owner, without a lock of its own.
class SplitMixRandom final : public Random {
public:
    explicit SplitMixRandom(std::uint64_t seed = 0) : state_(seed) {}
    void reseed(std::uint64_t seed) override { state_ = seed; }
    std::uint64_t below(std::uint64_t bound) override;
    // The next 64 random bits.
    std::uint64_t next();

private:
    std::uint64_t state_;
};

}  // namespace qvaro
