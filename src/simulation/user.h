#pragma once
// A simulated user: displays the numbered messages strictly in sequence order,
// holding early arrivals back until the gap before them is filled.

#include <cstdint>
#include <vector>

#include "simulation/channel.h"
#include "simulation/counter.h"
#include "simulation/messages.h"
#include "simulation/report.h"

namespace qvaro {

// What one user task owns.
struct UserState {
    std::uint64_t localSeq = 0;            // highest number displayed so far
    std::vector<MulticastMessage> buffer;  // held back, in ascending seq order
};

// Sorts in place into ascending seq order.
void sortBufferMessages(std::vector<MulticastMessage>& messages);

// Handles one arrival for the user whose section is num: displays it and any
// held-back successors, lowering wg after each display line, or holds it back.
void receiveMessage(UserState& state, MulticastMessage msg, int num, const Reporter& reporter,
                    CompletionCounter& wg);

// The user task: takes messages from in forever.
[[noreturn]] void process(Channel<MulticastMessage>& in, int num, Reporter reporter,
                          CompletionCounter& wg);

}  // namespace qvaro
