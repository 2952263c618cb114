#pragma once
// Run time: the scenario's own clock, in nanoseconds since the run began. A
// story is told in it and the wall clock only paces the showing, faster or
// slower by the playback speed.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qvaro {

inline constexpr std::int64_t NanosPerSecond = 1'000'000'000;
inline constexpr std::int64_t EndOfTime = std::numeric_limits<std::int64_t>::max();

// How a board line without options says when: "Timestamp 1797369196".
std::string wallClockStamp(std::int64_t seconds);
// How a board line of a story says when: "at 2.50 s" (see runTimeSeconds).
std::string runTimeStamp(std::int64_t at, int decimals);

// The instants of the hand-overs of a scenario whose pauses are these, run from
// 0: each the sum of the pauses so far, a negative pause counting as none.
std::vector<std::int64_t> handoverInstants(const std::vector<std::int64_t>& pauses);

}  // namespace qvaro
