#pragma once
// The scenario the story and comparison benchmarks run: N messages half a second
// apart, from Main and three users in turn, text, image and video in turn; with
// replies, every eighth message (a user's) answers the one before it.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/scenario/messages.h"
#include "core/text/run_time.h"

namespace qvaro::bench {

inline std::vector<MessagesQueue> groupChat(std::size_t count, bool replies) {
    const char* const types[] = {"text", "image", "video"};
    std::vector<MessagesQueue> messages;
    messages.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Appended, not "m" + ...: g++ -O3 warns of a false overlap in that one.
        std::string word = "m";
        word += std::to_string(k);
        MessagesQueue message{IncomingMessage{std::move(word), types[k % 3]},
                              k == 0 ? 0 : NanosPerSecond / 2, 0};
        message.sender = static_cast<int>(k % 4);  // Main, then users 1 to 3
        if (replies && message.sender != 0 && k % 8 == 1) message.replyTo = k;
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace qvaro::bench
