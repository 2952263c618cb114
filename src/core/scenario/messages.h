#pragma once
// The records that travel through a run, copied whenever they are sent.

#include <cstdint>
#include <string>
#include <vector>

namespace qvaro {

// The number of simulated users unless a run asks for another, and the most a run can have.
inline constexpr int n = 3;
inline constexpr int MaxUserCount = 9;

// One message as the person entered it.
struct IncomingMessage {
    std::string message;      // one word, letter case as typed; may be empty
    std::string messageType;  // "text", "image" or "video"
    bool operator==(const IncomingMessage&) const = default;
};

// One scenario entry.
struct MessagesQueue {
    IncomingMessage incomingMessage;
    std::int64_t waitDuration = 0;  // nanoseconds of pause before this entry; 0 for the first
    std::int64_t timestamp = 0;     // wall clock in nanoseconds since the Unix epoch at recording
    // Who sends it: 0 Main, u for User u. Only a scenario file names other senders.
    int sender = 0;
    // A user's message: the random part of its uplink delay in whole seconds, -1 drawn.
    int uplinkExtra = -1;
    // A reply: the line (from 1) of the message it answers, sent its pause after its
    // sender displays that message; 0 for a message sent at its place in the scenario.
    std::uint64_t replyTo = 0;
    bool operator==(const MessagesQueue&) const = default;
};

// What reaches a user over its channel: mostly a copy of a message; in runs that
// lose copies, also word of a lost copy, the last number, a resend timeout
// running out, or the question whether it is stuck.
// Void: a number a standby's takeover found no message for; users pass over it.
enum class CopyKind : std::uint8_t { Message, Lost, LastSeq, ResendTimeout, StuckCheck, Void };

// A numbered message on its way to one user.
struct MulticastMessage {
    // The number the sequencer gave the message; 0 under the orders without a
    // sequencer, which know a message by its line.
    std::uint64_t seq = 0;
    std::string message;
    std::string messageType;
    // In a run scheduled in run time, the instant (run-time nanoseconds) at which
    // the copy reaches its user; -1 when the arrival is measured as it happens.
    std::int64_t arrivesAt = -1;
    // Which sending of this copy it is: 0 the first, then one more per resend.
    int attempt = 0;
    CopyKind kind = CopyKind::Message;
    // The message's line in the scenario, from 1: what the network's draws are keyed
    // by, since the sequence number depends on the order messages reach the sequencer.
    std::uint64_t line = 0;
    // The random part of its delay in whole seconds, once its link drew it; -1 before.
    int drawn = -1;
    bool operator==(const MulticastMessage&) const = default;
};

}  // namespace qvaro
