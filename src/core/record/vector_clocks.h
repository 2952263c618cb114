#pragma once
// Vector clocks of the events of a run: each task's own entry counts its events from 1,
// a receive ticks its own entry and takes the element-wise maximum with its send's clock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

struct VectorClocks {
    std::vector<TaskIndex> tasks;       // the task of each entry: those that log events, ascending
    std::vector<std::uint64_t> values;  // events × tasks.size(), row by row

    std::span<const std::uint64_t> of(std::size_t event) const {
        return {values.data() + event * tasks.size(), tasks.size()};
    }
};

// Computed from each task's own order of events and the matching sends (see
// matchingSends), whatever the board order of a send and its receive. Task indices
// are taken as taskSlot gives them. A record whose sends cannot
// all come first (a cycle; never made by a run) still gets clocks: the earliest
// event in board order that waits on one goes ahead without that send's clock.
VectorClocks computeVectorClocks(const RunRecord& record, const std::vector<std::ptrdiff_t>& sends);

}  // namespace qvaro
