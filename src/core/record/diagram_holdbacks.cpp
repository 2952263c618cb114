#include "core/record/diagram_holdbacks.h"

#include <algorithm>
#include <map>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"

namespace qvaro {

std::vector<HoldBackBar> holdBackBars(const RunRecord& record, const DiagramLayout& layout) {
    using namespace diagram;
    const auto& events = record.events;
    const std::vector<std::ptrdiff_t> releases = holdBackReleases(record);
    std::vector<HoldBackBar> bars;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::HeldBack || i >= layout.eventX.size()) continue;
        HoldBackBar bar;
        bar.held = i;
        bar.release = releases[i];
        bar.left = layout.eventX[i];
        const double end = releases[i] == NoEvent
                               ? layout.plotRight
                               : layout.eventX[static_cast<std::size_t>(releases[i])];
        bar.right = bar.left + std::max(end - bar.left, 3.0);
        bar.top = layout.eventY[i] - BarHeight / 2;
        bars.push_back(bar);
    }
    // Per lane and height (copies that arrived together stand apart already), in order
    // of their left ends, each bar takes the first track whose last bar has ended;
    // events come in run-time order, so lefts grow already.
    std::map<std::pair<std::size_t, double>, std::vector<double>> trackEnds;  // right ends
    for (HoldBackBar& bar : bars) {
        std::vector<double>& ends = trackEnds[{taskSlot(events[bar.held].task), bar.top}];
        std::size_t track = 0;
        while (track < ends.size() && ends[track] > bar.left) ++track;
        track = std::min<std::size_t>(track, MostTracks - 1);
        if (track == ends.size()) ends.push_back(bar.right);
        ends[track] = std::max(ends[track], bar.right);
        bar.track = static_cast<int>(track);
        bar.top += static_cast<double>(track) * TrackShift;
    }
    std::stable_sort(bars.begin(), bars.end(),
                     [](const HoldBackBar& a, const HoldBackBar& b) { return a.track < b.track; });
    return bars;
}

}  // namespace qvaro
