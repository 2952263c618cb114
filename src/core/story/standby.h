#pragma once
// The standby: a process beside the sequencer that receives every numbered copy
// and every announcement of the last number as a user does, displays nothing,
// and takes over numbering when it has heard nothing for longer than a live
// sequencer can stay silent. How it takes over is its kind: carefully, after a
// flush of what the users that are up hold, or carelessly, numbering on from
// what it saw itself.

#include <cstdint>
#include <map>
#include <vector>

#include "core/scenario/messages.h"
#include "core/scenario/standby_kind.h"

namespace qvaro {

// What the standby owns before it takes over.
struct StandbyState {
    // The copies it received, by number; a repeat changes nothing.
    std::map<std::uint64_t, MulticastMessage> seen;
    std::uint64_t lastAnnounced = 0;  // the highest last number it was told
    std::int64_t lastHeard = 0;       // run-time instant of the last copy or announcement
};

// A copy or an announcement of the last number reaches the standby at `at`.
void standbyHears(StandbyState& state, const MulticastMessage& message, std::int64_t at);

// The longest silence of a live sequencer: with announcements every `heartbeat`
// and a copy taking at most `longestCopy`, a sequencer that is up is heard from
// within their sum. The standby suspects it only after a silence longer than
// that, so it never suspects one that is up.
std::int64_t silenceBound(std::int64_t heartbeat, std::int64_t longestCopy);

// A user's answer to the flush: the last number it displayed, and every numbered
// message it has, displayed or held back, above the floor the standby asked from.
struct FlushReport {
    int user = 0;
    std::uint64_t displayedUpTo = 0;
    std::vector<MulticastMessage> held;
};

// The lowest number the standby lacks at the takeover: a user reports what it
// has from there on, so every number any user that is up has is told.
std::uint64_t flushFloor(const StandbyState& state);

// What the careful takeover does once the reports are in.
struct FlushPlan {
    // Every number some survivor (or the standby itself) has, by number, under
    // the number the old sequencer gave it.
    std::vector<MulticastMessage> resend;
    // The numbers up to the highest known that nobody up has: users skip them.
    std::vector<std::uint64_t> voided;
    std::uint64_t nextNumber = 1;  // the first number the standby gives
};

FlushPlan planFlush(const StandbyState& state, const std::vector<FlushReport>& reports);

// The first number the standby gives when it takes over without a flush: one
// past the highest it saw itself, a copy or an announcement.
std::uint64_t carelessNextNumber(const StandbyState& state);

}  // namespace qvaro
