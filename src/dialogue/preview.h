#pragma once
// The scenario shown back as a centred timeline, and the one question whether to
// send it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "dialogue/answer.h"
#include "simulation/messages.h"

namespace qvaro {

inline constexpr std::string_view EntryLineFormat = "\nType %s, %s";
inline constexpr std::string_view ConnectorFormat = "\n|\n| %v seconds\n∨";
// A reply leaves its pause after its sender displays the message it answers,
// not after the line above it.
inline constexpr std::string_view ReplyConnectorFormat =
    "\n|\n| %v seconds after User %d displays message %d\n∨";
inline constexpr std::string_view ConfirmPrompt =
    "\nYour messages will be sent to sequencer in the order as shown above. Continue? "
    "[Y]es, [N]o: ";

// A pause in nanoseconds as the nearest whole number of seconds, an exact half
// going away from zero.
std::int64_t roundedSeconds(std::int64_t nanos);

// The timeline: every entry centred, and between two entries a centred arrow
// with the pause before the second.
void printPreview(const std::vector<MessagesQueue>& messages, Terminal& out);

// Asks whether to send the messages; true for "y" or "yes" in any letter case.
bool confirmSending(AnswerReader& answers, Terminal& out);

}  // namespace qvaro
