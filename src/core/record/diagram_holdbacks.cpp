#include "core/record/diagram_holdbacks.h"

#include <algorithm>
#include <map>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/story/orders/order.h"

namespace qvaro {

namespace {

// How each held-back copy left the buffer: the display that released it, or the
// crash of its user that emptied the buffer first (under agreement on priorities a
// user keeps what it holds through a crash, and shows it after its restart).
struct BufferExits {
    std::vector<std::ptrdiff_t> release;
    std::vector<std::ptrdiff_t> crash;
};

BufferExits bufferExits(const RunRecord& record) {
    const auto& events = record.events;
    BufferExits exits{{}, std::vector<std::ptrdiff_t>(events.size(), NoEvent)};
    const bool crashesEmpty = !keepsHeldBack(record.info.order) &&
                              std::any_of(events.begin(), events.end(), [](const RunEvent& e) {
                                  return e.kind == EventKind::Crashed;
                              });
    if (!crashesEmpty) {
        exits.release = holdBackReleases(record);
        return exits;
    }
    // As holdBackReleases pairs them, with a crash ending what its user still holds:
    // what it is sent again after its restart is held back anew.
    exits.release.assign(events.size(), NoEvent);
    std::map<std::pair<TaskIndex, std::uint64_t>, std::vector<std::size_t>> waiting;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        if (event.kind == EventKind::HeldBack) {
            waiting[{event.task, event.seq}].push_back(i);
        } else if (event.kind == EventKind::DisplayedFromBuffer) {
            const auto found = waiting.find({event.task, event.seq});
            if (found == waiting.end() || found->second.empty()) continue;
            exits.release[found->second.front()] = static_cast<std::ptrdiff_t>(i);
            found->second.erase(found->second.begin());
        } else if (event.kind == EventKind::Crashed) {
            for (auto it = waiting.lower_bound({event.task, 0});
                 it != waiting.end() && it->first.first == event.task;) {
                for (const std::size_t held : it->second)
                    exits.crash[held] = static_cast<std::ptrdiff_t>(i);
                it = waiting.erase(it);
            }
        }
    }
    return exits;
}

}  // namespace

std::vector<HoldBackBar> holdBackBars(const RunRecord& record, const DiagramLayout& layout) {
    using namespace diagram;
    const auto& events = record.events;
    const BufferExits exits = bufferExits(record);
    const std::vector<std::ptrdiff_t>& releases = exits.release;
    std::vector<HoldBackBar> bars;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::HeldBack || i >= layout.eventX.size()) continue;
        HoldBackBar bar;
        bar.held = i;
        bar.release = releases[i];
        bar.crash = exits.crash[i];
        bar.left = layout.eventX[i];
        const std::ptrdiff_t exit = releases[i] != NoEvent ? releases[i] : exits.crash[i];
        const double end =
            exit == NoEvent ? layout.plotRight : layout.eventX[static_cast<std::size_t>(exit)];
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
