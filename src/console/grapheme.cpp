/*
 * Runs the cluster state over a whole text and collects the index at which each cluster begins.
 */
#include "console/grapheme.h"

namespace qvaro {

std::vector<std::size_t> graphemeBoundaries(std::u32string_view codePoints) {
    std::vector<std::size_t> starts;
    GraphemeState state;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (advanceGrapheme(state, graphemeClassOf(codePoints[i]))) starts.push_back(i);
    }
    return starts;
}

}  // namespace qvaro
