#include "core/search/run_search.h"

#include <utility>

#include "core/story/story.h"

namespace qvaro {

namespace {

// Tells runs of one lesson, keeping one copy of it whose knobs are set run by run.
// Runs that are only judged need no board text: the verdicts read the events'
// fields.
class RunTeller {
public:
    RunTeller(const SearchLesson& lesson, const std::vector<Knob>& knobs, bool boardText)
        : trial_(lesson), knobs_(knobs) {
        record_.info = lesson.info;
        trial_.plan.boardText = boardText;
    }

    const RunRecord& tell(const std::vector<int>& values) {
        for (std::size_t k = 0; k < knobs_.size(); ++k) setKnob(trial_, knobs_[k], values[k]);
        record_.events = computeStory(trial_.messages, trial_.plan);
        return record_;
    }

private:
    SearchLesson trial_;
    const std::vector<Knob>& knobs_;
    RunRecord record_;
};

// The next set of `size` knobs out of `count` after `chosen`, in lexicographic
// order; false after the last.
bool nextChoice(std::vector<std::size_t>& chosen, std::size_t count) {
    const std::size_t size = chosen.size();
    for (std::size_t i = size; i-- > 0;) {
        if (chosen[i] + (size - i) < count) {
            ++chosen[i];
            for (std::size_t j = i + 1; j < size; ++j) chosen[j] = chosen[j - 1] + 1;
            return true;
        }
    }
    return false;
}

// The next value of a changed knob other than its origin; false after its last.
bool nextOtherValue(const Knob& knob, int& value) {
    for (int next = value + 1; next < knob.values(); ++next) {
        if (next != knob.origin) {
            value = next;
            return true;
        }
    }
    return false;
}

int firstOtherValue(const Knob& knob) { return knob.origin == 0 ? 1 : 0; }

}  // namespace

SearchSpace spaceOf(const std::vector<Knob>& knobs) {
    SearchSpace space;
    for (const Knob& knob : knobs) {
        const auto values = static_cast<std::uint64_t>(knob.values());
        if (space.runs > std::numeric_limits<std::uint64_t>::max() / values) {
            space.fits = false;
            space.runs = std::numeric_limits<std::uint64_t>::max();
            return space;
        }
        space.runs *= values;
    }
    return space;
}

RunRecord tellWithKnobs(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                        const std::vector<int>& values) {
    RunTeller teller(lesson, knobs, true);
    return teller.tell(values);
}

bool breaksWith(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                const std::vector<int>& values, SearchProperty property) {
    return breaks(judgeRun(tellWithKnobs(lesson, knobs, values)), property);
}

SearchResult findBreakingRun(const SearchLesson& lesson, const std::vector<Knob>& knobs,
                             SearchProperty property, const SearchControl& control) {
    SearchResult result;
    result.space = spaceOf(knobs);
    RunTeller teller(lesson, knobs, false);
    const std::vector<int> origin = originValues(knobs);
    std::vector<int> values = origin;
    // Whether the search may judge one more run; asks the caller now and then.
    const auto mayGoOn = [&]() {
        if (result.runs >= control.maxRuns) return false;
        if (result.runs % SearchCheckEvery == 0 && result.runs > 0) {
            if (control.progress) control.progress(result.runs, result.space);
            if (control.stop && control.stop()) {
                result.stopped = true;
                return false;
            }
        }
        return true;
    };
    for (std::size_t level = 0; level <= knobs.size(); ++level) {
        std::vector<std::size_t> chosen(level);
        for (std::size_t i = 0; i < level; ++i) chosen[i] = i;
        do {
            for (const std::size_t k : chosen) values[k] = firstOtherValue(knobs[k]);
            while (true) {
                if (!mayGoOn()) return result;
                ++result.runs;
                if (breaks(judgeRun(teller.tell(values)), property)) {
                    result.found = true;
                    result.complete = true;
                    result.values = values;
                    result.changed = chosen;
                    return result;
                }
                // The changed knobs' values as an odometer, the last turning fastest.
                std::size_t turned = level;
                while (turned > 0) {
                    const std::size_t k = chosen[turned - 1];
                    if (nextOtherValue(knobs[k], values[k])) break;
                    values[k] = firstOtherValue(knobs[k]);
                    --turned;
                }
                if (turned == 0) break;
            }
            for (const std::size_t k : chosen) values[k] = origin[k];
        } while (nextChoice(chosen, knobs.size()));
    }
    result.complete = true;
    return result;
}

}  // namespace qvaro
