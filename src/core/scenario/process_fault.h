#pragma once
// A process failing or coming back, as a scenario's crash and restart lines say.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvaro {

// The sequencer, as a crash line names it; users are 1 to MaxUserCount.
inline constexpr int SequencerProcess = 0;

// A process going down or coming back: a line of a scenario, timed like a message
// sent at its place (its pause after the timed line before it).
struct ProcessFault {
    enum class Kind : std::uint8_t { Crash, Restart };
    Kind kind = Kind::Crash;
    int process = 1;                // u for User u; SequencerProcess (which only crashes)
    std::int64_t waitDuration = 0;  // nanoseconds of pause before this line; 0 for the first
    // How many message lines stand before it: it goes after message `after`
    // (from 1) and before message after + 1, after the faults before it.
    std::size_t after = 0;
    bool operator==(const ProcessFault&) const = default;
};

// "User 2" or "the sequencer".
std::string processName(int process);

// What a crash or restart line does: "User 2 crashes", "the sequencer crashes",
// "User 2 restarts".
std::string faultText(const ProcessFault& fault);

}  // namespace qvaro
