#pragma once
// Scenario entry: the person names a message type and one word of content again
// and again until "end"; the pause before every entry is recorded.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "dialogue/answer.h"
#include "simulation/clock.h"

namespace qvaro {

inline constexpr std::string_view TypePrompt =
    "\nPlease choose message type (Text, Image, Video) or 'End' to stop: ";
inline constexpr std::string_view TextPrompt = "Please enter text message: ";
inline constexpr std::string_view ImagePrompt = "Please enter image title: ";
inline constexpr std::string_view VideoPrompt = "Please enter video title: ";
inline constexpr std::string_view WrongTypeError = "Please enter the correct message type";
inline constexpr std::string_view NoMessageError = "Please enter at least one message";

// How the pauses between typed entries are kept.
enum class TypedPauses : std::uint8_t {
    AsMeasured,    // to the nanosecond of the clock
    Milliseconds,  // each rounded to the nearest millisecond, as a person would write it
};

// The pause rounded to the nearest millisecond, halves away from zero (towards
// zero at the very ends of the range, where no millisecond lies beyond).
std::int64_t nearestMillisecond(std::int64_t nanos);

// Runs the entry loop and returns the scenario in entry order. "end" closes it
// once it holds an entry. When the input is exhausted no further prompt is
// written and the entries so far are returned, possibly none.
std::vector<MessagesQueue> enterScenario(AnswerReader& answers, Terminal& out, Clock& clock,
                                         TypedPauses pauses = TypedPauses::AsMeasured);

}  // namespace qvaro
