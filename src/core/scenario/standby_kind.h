#pragma once
// How a standby takes over from a sequencer that has crashed, by name.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvaro {

enum class StandbyKind : std::uint8_t {
    // A flush: the users that are up report what they hold, every number some
    // user holds is sent on under that number, the rest are declared void, and
    // only then are new messages numbered.
    Careful,
    // Numbers on from the last number the standby saw itself, and does nothing
    // else: a number it never saw may be given a second time.
    Careless,
};

// "careful", "careless".
std::string_view standbyKindText(StandbyKind kind);

// The takeover a name spells, in any letter case; none for an unknown name.
std::optional<StandbyKind> standbyKindNamed(std::string_view name);

}  // namespace qvaro
