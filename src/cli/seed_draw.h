#pragma once
// The seeds of a run. Every run with options is told as one story in run time,
// so it draws a seed of its own when none is given; only --seed random prints it.

#include <cstdint>
#include <optional>

#include "cli/options.h"
#include "core/scenario/scenario_file.h"

namespace qvaro {

struct RunSeeds {
    // The seed the saved scenario keeps: the one given, or the one drawn when the
    // run must be repeatable (--seed random, lost copies, a comparison, a saved
    // scenario); none otherwise.
    std::optional<std::uint64_t> saved;
    // The seed the story is told with: given or drawn; none for a run without options.
    std::optional<std::uint64_t> story;
};

// The seeds of a run with `options` (`withOptions` when any was given) and the
// lesson's scenario, if any. A seed is drawn from `entropy`, short enough to
// read aloud: 1 to 99,999.
RunSeeds drawSeeds(const Options& options, bool withOptions, const Scenario* lesson,
                   std::uint64_t entropy);

}  // namespace qvaro
