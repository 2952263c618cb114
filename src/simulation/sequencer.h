#pragma once
// The sequencer: numbers the driver's messages 1, 2, 3, ... in the order it takes
// them and puts one copy per user on its way for each.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "simulation/channel.h"
#include "simulation/link.h"
#include "simulation/links.h"
#include "simulation/messages.h"
#include "simulation/report.h"

namespace qvaro {

// The Sequencer section of the board.
inline constexpr int SequencerSection = 1;

// Handles one message taken from the driver: logs it, raises seq by one and
// sends the numbered copy to users 1 to `users` through the links, logging each.
void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, int users, Links& links,
                     const Reporter& reporter);

// The same with one delivery task per copy on the given channels.
void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, MulticastList multicast,
                     const Reporter& reporter, const LinkDeps& link);

// Answers user's request for a kept copy, which arrived at run-time instant at:
// logs it, sends the copy again as sending number `attempt` through sendAgain
// and logs the resend.
void answerResendRequest(int user, const MulticastMessage& kept, int attempt, std::int64_t at,
                         const Reporter& reporter,
                         const std::function<void(const MulticastMessage&)>& sendAgain);

// The sequencer task: takes messages from incomingMsg forever.
[[noreturn]] void sequencer(Channel<IncomingMessage>& incomingMsg, int users, Links& links,
                            Reporter reporter);

}  // namespace qvaro
