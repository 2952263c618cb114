#include "core/record/diagram_stacking.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "core/record/diagram_downs.h"
#include "core/record/diagram_geometry.h"
#include "core/record/event_links.h"
#include "core/record/record_bounds.h"

namespace qvaro {

namespace {

// How far before its user's lane a lost copy's cross stands.
constexpr double LostBeforeLane = 14;
// How far off its lane a ring of what reached a down process stands when a crash's or
// a restart's mark takes its place on the lane: clear of both.
constexpr double LostAsideLane = CrashReach + LostThereReach + 2;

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
        return event.kind == EventKind::CopyLost || event.kind == EventKind::LostAtDown;
    });
    if (!losses) return;
    const std::vector<std::ptrdiff_t> sends = diagramSends(record);
    const auto fromBelow = [&](std::size_t i) {
        return sends[i] != NoEvent &&
               laneOf(events[static_cast<std::size_t>(sends[i])]) > laneOf(events[i]);
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::CopyLost) continue;
        layout.eventY[i] = laneOf(events[i]) + (fromBelow(i) ? LostBeforeLane : -LostBeforeLane);
    }
    // A ring on its lane unless a crash's cross or a restart's triangle stands there
    // (what arrives at the instant of a crash is lost): then just off the lane, on the
    // side it came from.
    std::vector<std::pair<std::size_t, double>> downMarks;  // lane and x of each
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == EventKind::Crashed) {
            downMarks.push_back({taskSlot(events[i].task), layout.eventX[i]});
        } else if (events[i].kind == EventKind::Restarted) {
            // The triangle's middle.
            downMarks.push_back({taskSlot(events[i].task), layout.eventX[i] + RestartWidth / 2});
        }
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::LostAtDown) continue;
        const std::size_t lane = taskSlot(events[i].task);
        const bool covered = std::any_of(downMarks.begin(), downMarks.end(), [&](const auto& mark) {
            return mark.first == lane &&
                   std::abs(mark.second - layout.eventX[i]) < CrashReach + LostThereReach;
        });
        if (!covered) continue;
        layout.eventY[i] = laneOf(events[i]) + (fromBelow(i) ? LostAsideLane : -LostAsideLane);
    }
}

}  // namespace qvaro
