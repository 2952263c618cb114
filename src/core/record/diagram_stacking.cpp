#include "core/record/diagram_stacking.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/record/diagram_geometry.h"
#include "core/record/event_links.h"
#include "core/record/record_bounds.h"

namespace qvaro {

namespace {

// How far before its user's lane a lost copy's cross stands.
constexpr double LostBeforeLane = 14;

}  // namespace

bool isStackedMark(EventKind kind) {
    return kind == EventKind::Displayed || kind == EventKind::HeldBack ||
           kind == EventKind::DuplicateIgnored || kind == EventKind::DisplayedFromBuffer ||
           kind == EventKind::DisplayedOwn;
}

bool isOwnMessage(const RunRecord& record, const RunEvent& event) {
    if (event.kind == EventKind::DisplayedOwn) return true;
    const int user = userOfTask(event.task);
    const auto& messages = record.info.messages;
    // Under the sequencer every user, the sender too, displays a copy it was sent.
    return record.info.order != OrderName::Sequencer && user != 0 && event.line != 0 &&
           event.line <= messages.size() && messages[event.line - 1].sender == user;
}

double markReach(const DiagramLayout& layout, std::size_t i, bool display) {
    if (!display) return 6;
    const int size = i < layout.stackSize.size() ? layout.stackSize[i] : 1;
    return size > 1 && size <= diagram::StackMost ? 7 : 13;
}

void stackMarks(const RunRecord& record, DiagramLayout& layout) {
    const auto& events = record.events;
    layout.eventY.assign(events.size(), 0.0);
    layout.drawnBy.resize(events.size());
    layout.stackSize.assign(events.size(), 1);
    const auto laneOf = [&layout](const RunEvent& event) {
        const std::size_t lane = taskSlot(event.task);
        return lane < layout.laneY.size() ? layout.laneY[lane] : layout.plotBottom;
    };

    // The marks sorted by lane and instant: each stack is a run of equal keys.
    struct Keyed {
        std::size_t lane;
        std::int64_t instant;
        std::size_t index;
        bool operator<(const Keyed& other) const {
            return std::tie(lane, instant, index) <
                   std::tie(other.lane, other.instant, other.index);
        }
    };
    std::vector<Keyed> marks;
    for (std::size_t i = 0; i < events.size(); ++i) {
        layout.drawnBy[i] = i;
        layout.eventY[i] = laneOf(events[i]);
        if (isStackedMark(events[i].kind))
            marks.push_back({taskSlot(events[i].task), events[i].instant, i});
    }
    std::sort(marks.begin(), marks.end());
    for (std::size_t first = 0; first < marks.size();) {
        std::size_t end = first + 1;
        while (end < marks.size() && marks[end].lane == marks[first].lane &&
               marks[end].instant == marks[first].instant) {
            ++end;
        }
        const std::size_t count = end - first;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = marks[first + k].index;
            layout.stackSize[i] = static_cast<int>(count);
            if (count > static_cast<std::size_t>(diagram::StackMost)) {
                layout.drawnBy[i] = marks[first].index;
            } else {
                layout.eventY[i] +=
                    (static_cast<double>(k) - (static_cast<double>(count) - 1) / 2) *
                    diagram::StackGap;
            }
        }
        first = end;
    }

    const bool losses = std::any_of(events.begin(), events.end(), [](const RunEvent& event) {
        return event.kind == EventKind::CopyLost;
    });
    if (!losses) return;
    const std::vector<std::ptrdiff_t> sends = matchingSends(record);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::CopyLost) continue;
        const double lane = laneOf(events[i]);
        const bool fromBelow =
            sends[i] != NoEvent && laneOf(events[static_cast<std::size_t>(sends[i])]) > lane;
        layout.eventY[i] = lane + (fromBelow ? LostBeforeLane : -LostBeforeLane);
    }
}

}  // namespace qvaro
