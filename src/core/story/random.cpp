#include "core/story/random.h"

namespace qvaro {

std::uint64_t SplitMixRandom::next() {
    // SplitMix64: a Weyl sequence through a strong bit mixer; every seed, even
    // nanosecond readings a few units apart, gives an unrelated sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t SplitMixRandom::below(std::uint64_t bound) {
    if (bound == 0) return 0;
    // Reject the lowest (2^64 mod bound) values, so the remaining range is a
    // whole multiple of bound and the remainder is uniform.
    const std::uint64_t threshold = (0 - bound) % bound;
    while (true) {
        const std::uint64_t x = next();
        if (x >= threshold) return x % bound;
    }
}

}  // namespace qvaro
