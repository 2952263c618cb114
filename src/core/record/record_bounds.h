#pragma once
// Bounds that keep the files made from a record finite and free of overflow, whatever
// a record holds: at most MaxRecordTasks tasks, and spans of time without wrap-around.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/story/run_record.h"

namespace qvaro {

// More lanes or clock entries than this are never drawn or written; a run has at most 11.
inline constexpr int MaxRecordTasks = 1024;

// The task's place in per-task tables: 0 .. MaxRecordTasks - 1.
inline std::size_t taskSlot(TaskIndex task) {
    return static_cast<std::size_t>(std::clamp(task, 0, MaxRecordTasks - 1));
}

// Nanoseconds from `from` to `to`, held at the ends of the range instead of wrapping.
inline std::int64_t nanosBetween(std::int64_t from, std::int64_t to) {
    const std::uint64_t up = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    constexpr auto Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (to >= from)
        return up > Max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(up);
    const std::uint64_t down = static_cast<std::uint64_t>(from) - static_cast<std::uint64_t>(to);
    return down > Max ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(down);
}

// Seconds from `from` to `to` as a floating-point number.
inline double secondsBetween(std::int64_t from, std::int64_t to) {
    return (static_cast<double>(to) - static_cast<double>(from)) / 1e9;
}

}  // namespace qvaro
