#pragma once
// What a sender logs as it sends a message: Main hands it to the sequencer at
// once; a user puts it on the uplink to the sequencer.

#include <cstdint>
#include <string_view>

#include "core/scenario/messages.h"
#include "core/story/effects.h"

namespace qvaro {

struct SendInput {
    std::uint64_t line = 0;  // the message's line in the scenario, from 1
    // When, as board lines say it: "Timestamp 1797369196" (wall-clock seconds) or
    // "at 2.5 s" (run time).
    std::string_view stamp;
    std::int64_t at = 0;  // run-time instant
    // Whether its lines carry their board text; a telling read only through
    // the events' fields leaves the commonest lines' text out, for speed.
    bool text = true;
};

// Main's line for handing a message over to the sequencer.
BoardLine mainHandsOver(const IncomingMessage& message, const SendInput& input);

// User `user`'s line for sending its message to the sequencer.
BoardLine userSends(int user, const IncomingMessage& message, const SendInput& input);

}  // namespace qvaro
