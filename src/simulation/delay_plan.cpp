/*
 * Decides how long a copy travels: a fixed part by message type plus extra whole seconds. The
 * extra comes from the scenario if it fixes one, else from the seed, else from the link's own
 * draw. Seeded draws keep no state between calls, so the order in which copies are asked for does
 * not change their delays.
 */
#include "simulation/delay_plan.h"

#include "simulation/random.h"

namespace qvaro {

CopyPlan DelayPlan::planFor(std::uint64_t seq, int user) const {
    // Numbers and users count from 1; testing for zero first keeps seq - 1 from wrapping. Whatever
    // the table does not cover gets a default plan.
    if (seq == 0 || seq > copies.size() || user < 1) return {};
    const auto& line = copies[seq - 1];
    if (static_cast<std::size_t>(user) > line.size()) return {};
    return line[static_cast<std::size_t>(user) - 1];
}

std::uint64_t seededBits(std::uint64_t seed, DrawPurpose purpose, std::uint64_t seq, int user,
                         int attempt) {
    // Each coordinate goes through the mixer before the next is added, so
    // neighbouring numbers, users and attempts give unrelated bits.
    SplitMixRandom mix(seed);
    std::uint64_t state = mix.next() ^ static_cast<std::uint64_t>(purpose);
    for (const std::uint64_t part :
         {seq, static_cast<std::uint64_t>(user), static_cast<std::uint64_t>(attempt)}) {
        // XOR with the previous output chains the parts, so their order matters: swapping seq and
        // user changes the input of each step.
        mix.reseed(state ^ part);
        state = mix.next();
    }
    return state;
}

std::uint64_t seededBelow(std::uint64_t seed, DrawPurpose purpose, std::uint64_t seq, int user,
                          int attempt, std::uint64_t bound) {
    SplitMixRandom generator(seededBits(seed, purpose, seq, user, attempt));
    return generator.below(bound);
}

std::int64_t seededCopyDelay(const DelayPlan& plan, std::uint64_t seed,
                             const MulticastMessage& copy, int user) {
    const CopyPlan fixed = plan.planFor(copy.seq, user);
    if (fixed.kind == CopyPlan::Kind::Fixed)
        return fixedDelay(copy.messageType) + fixed.extraSeconds * NanosPerSecond;
    // k is 0 to 4, so a draw of 3 adds three seconds to the fixed part.
    const auto k = static_cast<std::int64_t>(
        seededBelow(seed, DrawPurpose::Delay, copy.seq, user, copy.attempt, 5));
    return fixedDelay(copy.messageType) + k * NanosPerSecond;
}

std::int64_t copyDelay(const DelayPlan& plan, const MulticastMessage& copy, int user,
                       const LinkDeps& link) {
    if (plan.seed) return seededCopyDelay(plan, *plan.seed, copy, user);
    const CopyPlan fixed = plan.planFor(copy.seq, user);
    if (fixed.kind == CopyPlan::Kind::Fixed)
        return fixedDelay(copy.messageType) + fixed.extraSeconds * NanosPerSecond;
    return drawDelay(copy.messageType, link);
}

}  // namespace qvaro
