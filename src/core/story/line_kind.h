#pragma once
// What a board line says of its event, which the console shows as a label and
// a colour: an ordinary step, one that got somewhere, or one that went wrong.

#include <cstdint>

namespace qvaro {

enum class LineKind : std::uint8_t { Info, Success, Error };

}  // namespace qvaro
