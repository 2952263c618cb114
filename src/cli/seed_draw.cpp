#include "cli/seed_draw.h"

#include "core/story/random.h"

namespace qvaro {

RunSeeds drawSeeds(const Options& options, bool withOptions, const Scenario* lesson,
                   std::uint64_t entropy) {
    RunSeeds seeds{options.seed, options.seed};
    // A run that loses copies keeps its drawn seed in the saved scenario, as
    // one that was given it does.
    bool losesCopies = options.loss.value_or(0) > 0 || options.recover;
    if (lesson) {
        for (const auto& line : lesson->copies)
            for (const CopyPlan& copy : line) losesCopies |= copy.kind == CopyPlan::Kind::Lost;
    }
    if (options.seedRandom || (withOptions && !options.seed)) {
        SplitMixRandom draw(entropy);
        seeds.story = 1 + draw.below(99'999);
        // The saved scenario keeps the seed of the run, drawn or given.
        if (options.seedRandom || losesCopies || !options.compare.empty() || options.saveScenario)
            seeds.saved = seeds.story;
    }
    return seeds;
}

}  // namespace qvaro
