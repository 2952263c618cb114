#pragma once
// The scenario shown back as a centred timeline, and the one question whether to
// send it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/scenario/process_fault.h"
#include "dialogue/answer.h"

namespace qvaro {

inline constexpr std::string_view EntryLineFormat = "\nType %s, %s";
inline constexpr std::string_view ConnectorFormat = "\n|\n| %v seconds\n∨";
// A line that is not a reply keeps its pause after the last line before it that
// is not one either: after a reply, the connector says which.
inline constexpr std::string_view AfterConnectorFormat = "\n|\n| %v seconds after message %d\n∨";
// A reply leaves its pause after its sender displays the message it answers,
// not after the line above it.
inline constexpr std::string_view ReplyConnectorFormat =
    "\n|\n| %v seconds after User %d displays message %d\n∨";
// A scenario file's crash and restart lines: "User 2 crashes", "The sequencer
// crashes", "User 2 restarts"; a line after a reply timed from one of them says so.
inline constexpr std::string_view FaultLineFormat = "\n%s";
inline constexpr std::string_view AfterFaultConnectorFormat = "\n|\n| %v seconds after %s\n∨";
inline constexpr std::string_view ConfirmPrompt =
    "\nYour messages will be sent to sequencer in the order as shown above. Continue? "
    "[Y]es, [N]o: ";
// The same under an order without a sequencer.
inline constexpr std::string_view ConfirmPromptWithoutSequencer =
    "\nYour messages will be sent in the order as shown above. Continue? [Y]es, [N]o: ";

// A pause in nanoseconds as the nearest whole number of seconds, an exact half
// going away from zero.
std::int64_t roundedSeconds(std::int64_t nanos);

// How the timeline writes the pauses.
enum class PauseForm : std::uint8_t {
    WholeSeconds,  // rounded, as the typed dialogue times them
    Exact,         // the shortest exact form, as a scenario file writes them ("0.5", "0.001")
};

// The timeline: every entry centred, and between two entries a centred arrow
// with the pause before the second. A file's crash and restart lines stand at
// their places among the messages.
void printPreview(const std::vector<MessagesQueue>& messages, Terminal& out,
                  PauseForm pauses = PauseForm::WholeSeconds,
                  const std::vector<ProcessFault>& faults = {});

// Asks whether to send the messages; true for "y" or "yes" in any letter case.
bool confirmSending(AnswerReader& answers, Terminal& out, std::string_view prompt = ConfirmPrompt);

}  // namespace qvaro
