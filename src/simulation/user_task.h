#pragma once
// The user task of a run without options: takes copies from its channel and shows
// on the board what the user does with each.

#include "core/story/user.h"
#include "simulation/channel.h"
#include "simulation/counter.h"
#include "simulation/report.h"

namespace qvaro {

// What the user task of a run without options does with one copy: logs it
// (the user's section is num) and lowers wg after each display line.
void receiveMessage(UserState& state, const MulticastMessage& msg, int num,
                    const Reporter& reporter, CompletionCounter& wg);

// The user task of a run without options: takes copies from `in` forever.
[[noreturn]] void process(Channel<MulticastMessage>& in, int num, Reporter reporter,
                          CompletionCounter& wg);

}  // namespace qvaro
