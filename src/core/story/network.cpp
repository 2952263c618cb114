/*
 * Works out when each sending arrives and whether it is lost. A delay is a fixed part set by the
 * message type plus whole seconds, drawn from the seed or fixed by the scenario, and later() adds
 * it to the leaving time. Only copies can be lost, on their way to a user or to the standby. No
 * state is kept, so calls may come in any order and a repeated call gives the same answer.
 */
#include "core/story/network.h"

#include "core/story/delay_plan.h"
#include "core/text/run_time.h"

namespace qvaro {

namespace {

// The random part of a delay: 0 to 4 whole seconds.
int drawnSeconds(const StoryPlan& plan, DrawPurpose purpose, std::uint64_t key, int user,
                 int attempt) {
    return static_cast<int>(seededBelow(plan.seed, purpose, key, user, attempt, 5));
}

// Lines and users count from 1, so 0 is turned away before the subtraction could wrap. Anything
// past the table, such as user 4 in a row of three, gets a default CopyPlan.
CopyPlan planFor(const StoryPlan& plan, std::uint64_t line, int user) {
    if (line == 0 || line > plan.copies.size() || user < 1) return {};
    const auto& fixed = plan.copies[line - 1];
    if (static_cast<std::size_t>(user) > fixed.size()) return {};
    return fixed[static_cast<std::size_t>(user) - 1];
}

}  // namespace

int seededCopySeconds(const StoryPlan& plan, std::uint64_t line, int user) {
    return drawnSeconds(plan, DrawPurpose::Delay, line, user, 0);
}

int seededUplinkSeconds(const StoryPlan& plan, std::uint64_t line, int sender) {
    return drawnSeconds(plan, DrawPurpose::UplinkDelay, line, sender, 0);
}

std::int64_t later(std::int64_t at, std::int64_t span) {
    // Compares with the room left instead of adding first, which could overflow: 3 ns before
    // EndOfTime, a span of 5 gives EndOfTime.
    return span > EndOfTime - at ? EndOfTime : at + span;
}

Fate copyFate(const StoryPlan& plan, const MulticastMessage& copy, int user, std::int64_t leaves) {
    // The scenario fixes only the first sending. A copy it marks Lost can still arrive when sent
    // again, since later attempts rely on the draws alone.
    const CopyPlan fixed = copy.attempt == 0 ? planFor(plan, copy.line, user) : CopyPlan{};
    bool lost = fixed.kind == CopyPlan::Kind::Lost;
    if (!lost && plan.loss > 0) {
        // 53 random bits as a fraction of one.
        const double draw =
            static_cast<double>(
                seededBits(plan.seed, DrawPurpose::Loss, copy.line, user, copy.attempt) >> 11) /
            9007199254740992.0;
        // The draw is at least 0 and below 1, so a loss of 1 loses every copy that gets here.
        lost = draw < plan.loss;
    }
    const int drawn =
        fixed.kind == CopyPlan::Kind::Fixed
            ? fixed.extraSeconds
            : drawnSeconds(plan, copy.attempt == 0 ? DrawPurpose::Delay : DrawPurpose::ResendDelay,
                           copy.line, user, copy.attempt);
    // A lost copy still gets the time it would have arrived. An image leaving at 1 s with 2 extra
    // seconds arrives at 1 + 5 + 2 = 8 s.
    return Fate{lost, later(leaves, fixedDelay(copy.messageType) + drawn * NanosPerSecond), drawn};
}

Fate uplinkFate(const StoryPlan& plan, std::uint64_t line, int sender, std::string_view type,
                int extraSeconds, std::int64_t leaves) {
    // A fixed 0 counts as fixed and adds nothing; only a negative value leads to a draw.
    const int drawn = extraSeconds >= 0 ? extraSeconds : seededUplinkSeconds(plan, line, sender);
    return Fate{false, later(leaves, fixedDelay(type) + drawn * NanosPerSecond), drawn};
}

std::int64_t requestArrival(const StoryPlan& plan, std::uint64_t line, int user, int attempt,
                            std::int64_t leaves) {
    // Requests travel at the speed of a text, so one arrives 1 to 5 s after it leaves.
    return later(leaves,
                 fixedDelay("text") + NanosPerSecond * drawnSeconds(plan, DrawPurpose::RequestDelay,
                                                                    line, user, attempt));
}

std::int64_t proposalArrival(const StoryPlan& plan, std::uint64_t line, int user,
                             std::int64_t leaves) {
    return later(
        leaves, fixedDelay("text") +
                    NanosPerSecond * drawnSeconds(plan, DrawPurpose::ProposalDelay, line, user, 0));
}

std::int64_t finalArrival(const StoryPlan& plan, std::uint64_t line, int user,
                          std::int64_t leaves) {
    return later(leaves,
                 fixedDelay("text") +
                     NanosPerSecond * drawnSeconds(plan, DrawPurpose::FinalDelay, line, user, 0));
}

std::int64_t announcementArrival(const StoryPlan& plan, std::uint64_t seq, int user,
                                 std::int64_t leaves) {
    // Keyed by number, with the attempt held at 0: telling a user the same number again takes the
    // same time.
    return later(leaves, fixedDelay("text") +
                             NanosPerSecond *
                                 drawnSeconds(plan, DrawPurpose::AnnouncementDelay, seq, user, 0));
}

Fate standbyFate(const StoryPlan& plan, const MulticastMessage& heard, std::int64_t leaves) {
    if (heard.kind == CopyKind::Message) {
        MulticastMessage copy = heard;
        // Clearing the attempt makes the standby's fate for a line the same whichever sending it
        // hears, and keeps the draw under DrawPurpose::Delay.
        copy.attempt = 0;
        return copyFate(plan, copy, StandbyDrawUser, leaves);
    }
    const int drawn = drawnSeconds(plan, DrawPurpose::StandbyDelay, heard.seq, 0, 0);
    return Fate{false, later(leaves, fixedDelay("text") + drawn * NanosPerSecond), drawn};
}

std::int64_t takeoverArrival(const StoryPlan& plan, std::uint64_t key, int user,
                             std::int64_t leaves) {
    return later(leaves,
                 fixedDelay("text") +
                     NanosPerSecond * drawnSeconds(plan, DrawPurpose::TakeoverDelay, key, user, 0));
}

// Holds only while video has the largest fixed delay; a slower type in fixedDelay() must be used
// here too.
std::int64_t longestCopy() { return fixedDelay("video") + MaxExtraSeconds * NanosPerSecond; }

std::int64_t longestWord() { return fixedDelay("text") + MaxExtraSeconds * NanosPerSecond; }

}  // namespace qvaro
