#pragma once
// The records that travel through a run, copied whenever they are sent.

#include <cstdint>
#include <string>
#include <vector>

namespace qvaro {

// The number of simulated users.
inline constexpr int n = 3;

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
    bool operator==(const MessagesQueue&) const = default;
};

// A numbered message on its way to one user.
struct MulticastMessage {
    std::uint64_t seq = 0;
    std::string message;
    std::string messageType;
    bool operator==(const MulticastMessage&) const = default;
};

}  // namespace qvaro
