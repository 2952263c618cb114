/*
 * Collects what the standby hears and works out from it where numbering resumes. StandbyState
 * fills up through standbyHears; the other functions only read it. The careful path takes
 * flushFloor, then planFlush with the users' reports, while the careless path needs
 * carelessNextNumber alone.
 */
#include "core/story/standby.h"

#include <algorithm>

namespace qvaro {

void standbyHears(StandbyState& state, const MulticastMessage& message, std::int64_t at) {
    state.lastHeard = std::max(state.lastHeard, at);
    if (message.kind == CopyKind::LastSeq) {
        state.lastAnnounced = std::max(state.lastAnnounced, message.seq);
        return;
    }
    // Number 0 is left out because real numbers start at 1.
    if (message.kind == CopyKind::Message && message.seq != 0)
        state.seen.try_emplace(message.seq, message);
}

std::int64_t silenceBound(std::int64_t heartbeat, std::int64_t longestCopy) {
    return heartbeat + longestCopy;
}

std::uint64_t flushFloor(const StandbyState& state) {
    std::uint64_t floor = 1;
    // The map runs in number order, so the first mismatch is the first gap: 1, 2 and 4 seen give
    // 3, nothing seen gives 1.
    for (const auto& [seq, message] : state.seen) {
        if (seq != floor) break;
        ++floor;
    }
    return floor;
}

FlushPlan planFlush(const StandbyState& state, const std::vector<FlushReport>& reports) {
    std::map<std::uint64_t, MulticastMessage> known = state.seen;
    std::uint64_t highest =
        std::max(state.lastAnnounced, known.empty() ? 0 : known.rbegin()->first);
    for (const FlushReport& report : reports) {
        // A displayed number counts even if no report holds its copy, so the new numbering cannot
        // reuse it.
        highest = std::max(highest, report.displayedUpTo);
        for (const MulticastMessage& message : report.held) {
            if (message.seq == 0) continue;
            known.try_emplace(message.seq, message);
            highest = std::max(highest, message.seq);
        }
    }
    FlushPlan plan;
    // With 1, 2 and 4 known and 5 announced, 1, 2 and 4 are resent, 3 and 5 voided, and nextNumber
    // becomes 6.
    for (std::uint64_t seq = 1; seq <= highest; ++seq) {
        const auto found = known.find(seq);
        if (found == known.end()) {
            plan.voided.push_back(seq);
        } else {
            plan.resend.push_back(found->second);
        }
    }
    plan.nextNumber = highest + 1;
    return plan;
}

std::uint64_t carelessNextNumber(const StandbyState& state) {
    const std::uint64_t seen = state.seen.empty() ? 0 : state.seen.rbegin()->first;
    return std::max(seen, state.lastAnnounced) + 1;
}

}  // namespace qvaro
