#pragma once
// A simulated user: displays the numbered messages strictly in sequence order,
// holding early arrivals back until the gap before them is filled.

#include <cstdint>
#include <map>
#include <vector>

#include "simulation/channel.h"
#include "simulation/counter.h"
#include "simulation/links.h"
#include "simulation/messages.h"
#include "simulation/report.h"

namespace qvaro {

// What one user task owns.
struct UserState {
    std::uint64_t localSeq = 0;            // highest number displayed so far
    std::vector<MulticastMessage> buffer;  // held back, in ascending seq order
    // Recovery: numbers below this one that were missing have a resend timeout
    // running; the requests sent so far for each number.
    std::uint64_t noticedBelow = 1;
    std::map<std::uint64_t, int> requests;
};

// What a user needs beyond its channel in runs that lose copies.
struct UserLinks {
    Links* links = nullptr;  // told when an input is handled; none: nobody asks
    bool recover = false;    // ask for missing numbers again
};

// Sorts in place into ascending seq order.
void sortBufferMessages(std::vector<MulticastMessage>& messages);

// Handles one arrival for the user whose section is num: displays it and any
// held-back successors, lowering wg after each display line, or holds it back.
// In runs that lose copies, also logs what the link lost, ignores duplicates,
// learns the last number and, with recovery, asks for missing numbers again.
void receiveMessage(UserState& state, MulticastMessage msg, int num, const Reporter& reporter,
                    CompletionCounter& wg, const UserLinks& links = {});

// The user task: takes messages from in forever.
[[noreturn]] void process(Channel<MulticastMessage>& in, int num, Reporter reporter,
                          CompletionCounter& wg, UserLinks links = {});

}  // namespace qvaro
