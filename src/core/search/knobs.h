#pragma once
// The knobs of a lesson: what a lesson file can fix about its network, so that
// every run a search tries is a lesson text. Each copy's and each uplink's random
// part of the delay (0 to MaxExtraSeconds whole seconds, as `@` fields and `+D`
// write them), and under the sequencer, on request, the loss of a copy (`x`).
// Everything else keeps the seed's draws.

#include <cstdint>
#include <string>
#include <vector>

#include "core/scenario/copy_plan.h"
#include "core/scenario/messages.h"
#include "core/story/network.h"
#include "core/story/run_record.h"

namespace qvaro {

// A knob's value: the random part of the delay in whole seconds, or this for a lost copy.
inline constexpr int LostValue = MaxExtraSeconds + 1;

struct Knob {
    enum class Kind : std::uint8_t { Copy, Uplink };
    Kind kind = Kind::Copy;
    std::uint64_t line = 0;  // the message's line, from 1
    int user = 0;            // a copy's receiver; an uplink's sender
    int origin = 0;          // its value in the lesson's own draw
    bool losable = false;    // LostValue is one of its values
    // How many values it takes: 0 to MaxExtraSeconds, and LostValue when losable.
    int values() const { return MaxExtraSeconds + (losable ? 2 : 1); }
    bool operator==(const Knob&) const = default;
};

// A lesson ready to be told many times: its messages, the plan of its story and
// what its record says about the run.
struct SearchLesson {
    std::vector<MessagesQueue> messages;
    StoryPlan plan;
    RunInfo info;
};

// The lesson's knobs, by line, each message's uplink before its copies, the
// copies by user. `losses` makes every copy losable under the sequencer; a copy
// the lesson itself loses is losable whatever it is asked.
std::vector<Knob> lessonKnobs(const SearchLesson& lesson, bool losses);

// The values of the lesson's own draw, by knob.
std::vector<int> originValues(const std::vector<Knob>& knobs);

// Fixes the knob's value in the lesson, as a lesson file would.
void setKnob(SearchLesson& lesson, const Knob& knob, int value);

// "User 2's copy of Yes", "User 1's Lunch? on its way to the sequencer"; a
// message without a word is named by its line ("message 3"), and a word that
// two messages share is followed by it ("Yes (message 3)").
std::string knobName(const SearchLesson& lesson, const Knob& knob);
// "0 s", "lost".
std::string knobValueText(int value);

}  // namespace qvaro
