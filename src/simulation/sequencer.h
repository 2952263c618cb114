#pragma once
// The sequencer: numbers the driver's messages 1, 2, 3, ... in the order it takes
// them and starts one delivery per user for each.

#include <cstdint>
#include <memory>
#include <span>

#include "simulation/channel.h"
#include "simulation/link.h"
#include "simulation/messages.h"
#include "simulation/report.h"

namespace qvaro {

// The user channels in user order: the sending ends of the deliveries.
using MulticastList = std::span<const std::unique_ptr<Channel<MulticastMessage>>>;

// The Sequencer section of the board.
inline constexpr int SequencerSection = 1;

// Handles one message taken from the driver: logs it, raises seq by one and
// starts a delivery of the numbered copy to every user, logging each start.
void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, MulticastList multicast,
                     const Reporter& reporter, const LinkDeps& link);

// The sequencer task: takes messages from incomingMsg forever.
[[noreturn]] void sequencer(Channel<IncomingMessage>& incomingMsg, MulticastList multicast,
                            Reporter reporter, LinkDeps link);

}  // namespace qvaro
