#pragma once
// The link from the sequencer to one user: a delay by message type plus a random
// number of whole seconds, then the hand-over on that user's channel.

#include <cstdint>
#include <string_view>

#include "core/scenario/messages.h"
#include "core/story/delay_plan.h"
#include "core/story/random.h"
#include "simulation/channel.h"
#include "simulation/clock.h"

namespace qvaro {

struct LinkDeps {
    Clock& clock;
    Sleeper& sleeper;
    Random& random;
};

// The delay of one delivery: reseeds the generator from the clock, draws k from
// 0 to 4 and returns the fixed part plus k seconds; k goes to `drawn` if given.
std::int64_t drawDelay(std::string_view messageType, const LinkDeps& deps, int* drawn = nullptr);

// One delivery: sleeps for its delay, then sends msg on c and returns once the
// user has taken it.
void sendMulticastMessage(Channel<MulticastMessage>& c, MulticastMessage msg, LinkDeps deps);

// Starts one delivery task beside the caller and returns at once.
void startDelivery(Channel<MulticastMessage>& c, MulticastMessage msg, LinkDeps deps);

}  // namespace qvaro
