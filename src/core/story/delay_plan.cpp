/*
 * Turns a seed and the coordinates of a draw into repeatable numbers, with no state kept between
 * calls, and gives each message type its fixed delay.
 */
#include "core/story/delay_plan.h"

#include <initializer_list>

#include "core/story/random.h"
#include "core/text/run_time.h"

namespace qvaro {

std::uint64_t seededBits(std::uint64_t seed, DrawPurpose purpose, std::uint64_t key, int user,
                         int attempt) {
    // Each coordinate goes through the mixer before the next is added, so
    // neighbouring numbers, users and attempts give unrelated bits.
    SplitMixRandom mix(seed);
    std::uint64_t state = mix.next() ^ static_cast<std::uint64_t>(purpose);
    // The order of the parts counts: key 1 with user 2 and key 2 with user 1 take different paths,
    // where a plain XOR of the parts would merge them.
    for (const std::uint64_t part :
         {key, static_cast<std::uint64_t>(user), static_cast<std::uint64_t>(attempt)}) {
        mix.reseed(state ^ part);
        state = mix.next();
    }
    return state;
}

std::uint64_t seededBelow(std::uint64_t seed, DrawPurpose purpose, std::uint64_t key, int user,
                          int attempt, std::uint64_t bound) {
    SplitMixRandom generator(seededBits(seed, purpose, key, user, attempt));
    return generator.below(bound);
}

std::int64_t fixedDelay(std::string_view messageType) {
    // The match is exact, so "Text" gets 0.
    if (messageType == "text") return 1 * NanosPerSecond;
    if (messageType == "image") return 5 * NanosPerSecond;
    if (messageType == "video") return 10 * NanosPerSecond;
    return 0;
}

}  // namespace qvaro
