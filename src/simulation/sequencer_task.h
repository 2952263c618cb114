#pragma once
// The sequencer task of a run without options: takes the messages from its
// channel, numbers each and starts one delivery per copy.

#include <memory>
#include <span>

#include "core/story/sequencer.h"
#include "simulation/channel.h"
#include "simulation/link.h"
#include "simulation/report.h"

namespace qvaro {

// The user channels in user order: the sending ends of the deliveries.
using MulticastList = std::span<const std::unique_ptr<Channel<MulticastMessage>>>;

// What the sequencer task of a run without options does with one message:
// numbers it, starts one delivery task per copy and logs each as it leaves.
void sequenceMessage(SequencerState& state, const IncomingMessage& incoming,
                     MulticastList multicast, const Reporter& reporter, const LinkDeps& link);

// The sequencer task of a run without options: takes messages from incomingMsg forever.
[[noreturn]] void sequencer(Channel<IncomingMessage>& incomingMsg, MulticastList multicast,
                            Reporter reporter, LinkDeps link);

}  // namespace qvaro
