#pragma once
// What a prepared scenario fixes about one copy of a message: its random part of
// the delay, or that it is lost on the way.

#include <cstdint>

namespace qvaro {

// The random part of a delay is 0 to this many whole seconds, drawn or fixed.
inline constexpr int MaxExtraSeconds = 4;

struct CopyPlan {
    enum class Kind : std::uint8_t { Drawn, Fixed, Lost };
    Kind kind = Kind::Drawn;
    int extraSeconds = 0;  // Fixed: the random part of the delay, 0 to MaxExtraSeconds
    bool operator==(const CopyPlan&) const = default;
};

}  // namespace qvaro
