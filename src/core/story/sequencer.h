#pragma once
// The sequencer: numbers the messages 1, 2, 3, ... in the order they reach it
// and puts one copy per user on its way for each. It keeps what it numbered, so
// that it can send a copy again when a user asks.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/scenario/messages.h"
#include "core/story/effects.h"

namespace qvaro {

// What the sequencer owns.
struct SequencerState {
    std::uint64_t seq = 0;               // the last number given
    std::vector<MulticastMessage> kept;  // what it numbered, by seq - 1
};

// How one message reaches the sequencer.
struct SequencerInput {
    int users = 3;
    // When, as board lines say it: "Timestamp 1797369196" (wall-clock seconds) or
    // "at 2.5 s" (run time).
    std::string_view stamp;
    std::int64_t at = 0;     // run-time instant
    std::uint64_t line = 0;  // the message's line in the scenario, from 1; 0 unknown
    int sender = 0;          // 0 Main, u User u
    // The number after which every user is told the last number; 0 never.
    std::uint64_t announceAt = 0;
    // Whether its lines carry their board text; a telling read only through
    // the events' fields leaves the commonest lines' text out, for speed.
    bool text = true;
};

// Numbers one message: logs it, gives it the next number and sends one copy to
// each of users 1 to `users`, logging each; after the number announceAt, also
// tells every user the last number.
Effects sequencerTakes(SequencerState& state, const IncomingMessage& incoming,
                       const SequencerInput& input);

// Tells every user the last number given, state.seq.
Effects sequencerAnnounces(const SequencerState& state, const SequencerInput& input);

// Answers user's request for seq, sending number `attempt`, which arrived at
// input.at: logs it and sends the kept copy again. Nothing for a number it never gave.
Effects sequencerAnswers(const SequencerState& state, int user, std::uint64_t seq, int attempt,
                         const SequencerInput& input);

}  // namespace qvaro
