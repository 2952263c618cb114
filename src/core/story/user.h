#pragma once
// A simulated user: displays the numbered messages strictly in sequence order,
// holding early arrivals back until the gap before them is filled.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "core/scenario/messages.h"
#include "core/story/effects.h"

namespace qvaro {

// What one user owns.
struct UserState {
    std::uint64_t localSeq = 0;            // highest number displayed so far
    std::vector<MulticastMessage> buffer;  // held back, in ascending seq order
    // Recovery: numbers below this one that were missing have a resend timeout
    // running; the requests sent so far for each number.
    std::uint64_t noticedBelow = 1;
    std::map<std::uint64_t, int> requests;
};

// How one input reaches a user.
struct UserInput {
    int user = 1;  // from 1
    // When, as board lines say it: "Timestamp 1797369196" (wall-clock seconds) or
    // "at 2.5 s" (run time).
    std::string_view stamp;
    std::int64_t at = 0;   // run-time instant of the input
    bool recover = false;  // ask for missing numbers again
    // Whether its lines carry their board text; a telling read only through
    // the events' fields leaves the commonest lines' text out, for speed.
    bool text = true;
};

// Sorts in place into ascending seq order.
void sortBufferMessages(std::vector<MulticastMessage>& messages);

// What the user does with one arrival: displays it and any held-back successors,
// or holds it back. In runs that lose copies it also logs what the link lost,
// ignores duplicates, learns the last number and, with recovery, starts waiting
// for missing numbers (Timer) and asks for them again when a wait runs out
// (Request, then Timer). A StuckCheck says what the user still waits for.
Effects userReceives(UserState& state, const MulticastMessage& msg, const UserInput& input);

}  // namespace qvaro
