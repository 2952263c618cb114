#pragma once
// Seconds written as plain decimals ("0", "2.5", "0.001"), read into and written
// from whole nanoseconds exactly, without floating point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvaro {

// Digits, optionally a point and 1 to 9 more digits; nothing else. Nothing when
// the text is not such a number or is above maxSeconds.
std::optional<std::int64_t> parseDecimalSeconds(std::string_view text, std::int64_t maxSeconds);

// The shortest such text for a count of nanoseconds of 0 or more: "0", "2.5", "0.001".
std::string formatDecimalSeconds(std::int64_t nanos);

}  // namespace qvaro
