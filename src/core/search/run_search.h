#pragma once
// The search for a run of a lesson that breaks a property: nearest first, by
// the number of knobs changed from the lesson's own draw, so that the first run
// found is a nearest one and every change in it is needed (with one change set
// back it is a nearer run, already judged and found to keep the property).
// Complete or honest: it says whether it judged every run that could answer.
// The caller hands in how long it may go on and where its progress goes; the
// search itself keeps no clock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "core/record/verdict.h"
#include "core/search/knobs.h"
#include "core/search/search_property.h"
#include "core/story/run_record.h"

namespace qvaro {

// How many runs a lesson's knobs make: the product of their values, when it fits.
struct SearchSpace {
    std::uint64_t runs = 1;
    bool fits = true;  // false: more runs than a 64-bit count holds
};
SearchSpace spaceOf(const std::vector<Knob>& knobs);

struct SearchControl {
    std::uint64_t maxRuns = std::numeric_limits<std::uint64_t>::max();
    // Asked now and then; true ends the search where it stands.
    std::function<bool()> stop;
    // Told now and then how many runs were judged, of how many.
    std::function<void(std::uint64_t runs, const SearchSpace& space)> progress;
};

// How often (in runs) the search asks whether to stop and tells its progress:
// often, so that Ctrl+C is heeded soon even where one run takes long.
inline constexpr std::uint64_t SearchCheckEvery = 16;

struct SearchResult {
    bool found = false;
    std::vector<int> values;           // the run found, by knob
    std::vector<std::size_t> changed;  // the knobs it changes, in the knobs' order
    std::uint64_t runs = 0;            // runs judged
    // Found: every nearer run was judged first. None: every run was judged.
    bool complete = false;
    bool stopped = false;  // the stop check ended it
    SearchSpace space;
};

// The record of the lesson told with the knobs at `values` (one by knob).
RunRecord tellWithKnobs(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                        const std::vector<int>& values);

// Whether the lesson told with the knobs at `values` breaks the property.
bool breaksWith(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                const std::vector<int>& values, SearchProperty property);

// The nearest run that breaks the property, or the runs judged without one.
SearchResult findBreakingRun(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                             SearchProperty property, const SearchControl& control = {});

}  // namespace qvaro
