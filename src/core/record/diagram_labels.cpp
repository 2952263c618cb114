#include "core/record/diagram_labels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/record/agreed_priority.h"
#include "core/record/diagram_downs.h"
#include "core/record/diagram_geometry.h"
#include "core/record/diagram_holdbacks.h"
#include "core/record/diagram_parts.h"
#include "core/record/diagram_stacking.h"
#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/record/verdict.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

using Anchor = DiagramLabel::Anchor;
using Look = DiagramLabel::Look;

constexpr double Aside = 7;          // from a mark's middle to a label beside it
constexpr double CellSize = 48;      // of the grid that finds neighbouring boxes
constexpr double HandOverSize = 13;  // the numbers sent, on their sender's lane
constexpr double PrioritySize = 13;  // beside an agreement's arrows

LabelBox boxOf(const DiagramLabel& label, double width) {
    double left = label.x;
    if (label.anchor == Anchor::Middle) left -= width / 2;
    if (label.anchor == Anchor::End) left -= width;
    return {left, label.y - 0.8 * label.size, left + width, label.y + 0.2 * label.size};
}

bool intersects(const LabelBox& a, const LabelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Boxes already taken, found through a grid of cells over the picture; boxes beyond
// its edges count in the edge cells.
class TakenBoxes {
public:
    TakenBoxes(double width, double height)
        : columns_(cellsFor(width)), rows_(cellsFor(height)), cells_(columns_ * rows_) {}

    bool free(const LabelBox& box) const {
        const std::size_t x0 = cellOf(box.left, columns_), x1 = cellOf(box.right, columns_);
        const std::size_t y0 = cellOf(box.top, rows_), y1 = cellOf(box.bottom, rows_);
        for (std::size_t cy = y0; cy <= y1; ++cy) {
            for (std::size_t cx = x0; cx <= x1; ++cx) {
                for (const std::uint32_t k : cells_[cy * columns_ + cx]) {
                    if (intersects(boxes_[k], box)) return false;
                }
            }
        }
        return true;
    }
    void take(const LabelBox& box) {
        const auto index = static_cast<std::uint32_t>(boxes_.size());
        boxes_.push_back(box);
        const std::size_t x0 = cellOf(box.left, columns_), x1 = cellOf(box.right, columns_);
        const std::size_t y0 = cellOf(box.top, rows_), y1 = cellOf(box.bottom, rows_);
        for (std::size_t cy = y0; cy <= y1; ++cy) {
            for (std::size_t cx = x0; cx <= x1; ++cx) cells_[cy * columns_ + cx].push_back(index);
        }
    }

private:
    static std::size_t cellsFor(double side) {
        return static_cast<std::size_t>(std::clamp(side, 0.0, diagram::MaxSide) / CellSize) + 1;
    }
    static std::size_t cellOf(double v, std::size_t count) {
        const double cell = std::floor(v / CellSize);
        return cell <= 0 ? 0 : std::min(static_cast<std::size_t>(std::min(cell, 1e6)), count - 1);
    }
    std::size_t columns_;
    std::size_t rows_;
    std::vector<LabelBox> boxes_;
    std::vector<std::vector<std::uint32_t>> cells_;
};

// Where a label may go, in order of preference, relative to a mark at (x, y) whose
// shape reaches `reach` pixels above and below it.
enum class Place { Above, Below, AboveRight, AboveLeft, BelowRight, BelowLeft };

DiagramLabel labelAt(Place place, double x, double y, double reach, double step,
                     DiagramLabel label) {
    label.markX = x;
    const bool above =
        place == Place::Above || place == Place::AboveRight || place == Place::AboveLeft;
    const double side = place == Place::AboveRight || place == Place::BelowRight ? 1
                        : place == Place::AboveLeft || place == Place::BelowLeft ? -1
                                                                                 : 0;
    label.anchor = side > 0 ? Anchor::Start : side < 0 ? Anchor::End : Anchor::Middle;
    label.x = x + side * Aside;
    // From the mark's middle to the label's near edge: past the mark above or below
    // it, a little off the lane beside it.
    const double edge = side == 0 ? reach + 4 : 3;
    label.y = above ? y - edge - step : y + edge + 0.8 * label.size + step;
    return label;
}

constexpr Place AboveFirst[] = {Place::Above,      Place::AboveRight, Place::AboveLeft,
                                Place::BelowRight, Place::BelowLeft,  Place::Below};
constexpr Place BelowFirst[] = {Place::Below,      Place::BelowRight, Place::BelowLeft,
                                Place::AboveRight, Place::AboveLeft,  Place::Above};
constexpr Place BesideFirst[] = {Place::AboveRight, Place::BelowRight, Place::AboveLeft,
                                 Place::BelowLeft,  Place::Above,      Place::Below};
constexpr Place NoteFirst[] = {Place::BelowLeft, Place::BelowRight};

// Where a mark's number goes first: a stack's top mark's above it, its bottom mark's
// below it, a middle mark's beside it; a lone mark's display above, arrival below.
std::span<const Place> numberPlaces(const DiagramLayout& layout, std::size_t i, double laneY,
                                    bool display) {
    const int size = layout.stackSize[i];
    if (size > 1 && size <= diagram::StackMost) {
        if (layout.eventY[i] < laneY - 1) return AboveFirst;
        if (layout.eventY[i] > laneY + 1) return BelowFirst;
        return BesideFirst;
    }
    if (display) return AboveFirst;
    return BelowFirst;
}

class LabelPlacer {
public:
    LabelPlacer(DiagramLayout& layout, double top, double bottom)
        : layout_(layout), taken_(layout.width, layout.height), top_(top), bottom_(bottom) {}

    void obstacle(const LabelBox& box) { taken_.take(box); }

    // The first free place of `places` at growing distances; false when none was
    // free (then a note still goes to its first place).
    bool place(double x, double y, double reach, const DiagramLabel& label,
               std::span<const Place> places, bool always) {
        const double width = textWidth(label.text, label.size, label.look == Look::Display);
        // Each place tried is a copy: without the text, which only the chosen one takes.
        DiagramLabel bare = label;
        bare.text.clear();
        for (const double step : {0.0, label.size, 2 * label.size}) {
            for (const Place where : places) {
                DiagramLabel candidate = labelAt(where, x, y, reach, step, bare);
                const LabelBox box = inside(candidate, width);
                if (box.top < top_ || box.bottom > bottom_ || !taken_.free(box)) continue;
                candidate.text = label.text;
                put(std::move(candidate), box);
                return true;
            }
        }
        if (always) {
            DiagramLabel first = labelAt(places.front(), x, y, reach, 0, bare);
            const LabelBox box = inside(first, width);
            first.text = label.text;
            put(std::move(first), box);
        }
        return false;
    }

private:
    // The label moved sideways into the picture; its box.
    LabelBox inside(DiagramLabel& label, double width) const {
        LabelBox box = boxOf(label, width);
        const double shift = box.left < 2                    ? 2 - box.left
                             : box.right > layout_.width - 2 ? layout_.width - 2 - box.right
                                                             : 0;
        label.x += shift;
        box.left += shift;
        box.right += shift;
        return box;
    }
    void put(DiagramLabel label, const LabelBox& box) {
        taken_.take(box);
        layout_.labels.push_back(std::move(label));
    }

    DiagramLayout& layout_;
    TakenBoxes taken_;
    double top_;
    double bottom_;
};

// Where along an arrow its label may stand, from its middle outwards.
constexpr double AlongArrow[] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8};

bool isArrival(EventKind kind) {
    return kind == EventKind::Displayed || kind == EventKind::HeldBack ||
           kind == EventKind::DuplicateIgnored;
}

std::string stuckNote(const RunEvent& event, const Verdict& verdict) {
    const int user = userOfTask(event.task);
    for (const StoppedUser& stopped : verdict.progress.stopped) {
        if (stopped.user != user) continue;
        if (!stopped.knowsOfIt) {
            return formatText("stuck after %d: waiting for more?", {stopped.displayed});
        }
        // The marks carry the sequencer's numbers where it gives them.
        return formatText(
            "stuck, waiting for %d",
            {stopped.waitingForSeq != 0 ? stopped.waitingForSeq : stopped.waitingFor});
    }
    return formatText("stuck, waiting for %d", {event.seq});
}

}  // namespace

LabelBox labelBox(const DiagramLabel& label) {
    return boxOf(label, textWidth(label.text, label.size, label.look == Look::Display));
}

std::string numberRange(std::vector<std::uint64_t> numbers) {
    if (numbers.empty()) return "";
    const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    if (*low == *high) return std::to_string(*low);
    return std::to_string(*low) + "\xE2\x80\x93" + std::to_string(*high);
}

void placeLabels(const RunRecord& record, DiagramLayout& layout) {
    const auto& events = record.events;
    layout.labels.clear();
    LabelPlacer placer(layout, layout.plotTop - diagram::LabelRoomAbove + 4, layout.axisY - 6);

    // The events of every mark standing for several; what each mark covers.
    std::unordered_map<std::size_t, std::vector<std::size_t>> together;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (isStackedMark(events[i].kind) && layout.drawnBy[i] != i) {
            auto& members = together[layout.drawnBy[i]];
            if (members.empty()) members.push_back(layout.drawnBy[i]);
            members.push_back(i);
        }
    }
    std::vector<std::size_t> drawers;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (isStackedMark(events[i].kind) && layout.drawnBy[i] == i) drawers.push_back(i);
    }
    const auto membersOf = [&together](std::size_t drawer) {
        const auto found = together.find(drawer);
        return found == together.end() ? std::vector<std::size_t>{drawer} : found->second;
    };
    for (const std::size_t drawer : drawers) {
        const auto members = membersOf(drawer);
        const bool display = std::any_of(members.begin(), members.end(), [&](std::size_t i) {
            return isDisplayEvent(events[i].kind);
        });
        const double reach = markReach(layout, drawer, display);
        const double x = layout.eventX[drawer], y = layout.eventY[drawer];
        placer.obstacle({x - Aside, y - reach, x + Aside, y + reach});
    }
    // The bars moved off their lane to a lower track, where numbers would go.
    const std::vector<HoldBackBar> bars = holdBackBars(record, layout);
    for (const HoldBackBar& bar : bars) {
        if (bar.top > layout.eventY[bar.held] - diagram::BarHeight / 2)
            placer.obstacle({bar.left, bar.top, bar.right, bar.top + diagram::BarHeight});
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const double x = layout.eventX[i], y = layout.eventY[i];
        switch (events[i].kind) {
            case EventKind::CopyLost:
                placer.obstacle({x - 8, y - 8, x + 8, y + 8});
                break;
            case EventKind::Crashed:
                placer.obstacle({x - CrashReach, y - CrashReach, x + CrashReach, y + CrashReach});
                break;
            case EventKind::Restarted:
                placer.obstacle({x, y - 10, x + RestartWidth, y + 10});
                break;
            case EventKind::LostAtDown:
                placer.obstacle({x - LostThereReach, y - LostThereReach, x + LostThereReach,
                                 y + LostThereReach});
                break;
            default:
                break;
        }
    }

    // Notes first: they are never left out.
    std::optional<Verdict> verdict;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != EventKind::Stuck) continue;
        if (!verdict) verdict = judgeRun(record);
        DiagramLabel note;
        note.size = diagram::NoteSize;
        note.look = Look::Note;
        note.text = stuckNote(events[i], *verdict);
        placer.place(layout.eventX[i], layout.eventY[i], 14, note, NoteFirst, true);
    }

    // The messages each sender sends at each instant, above its lane: Main's handed
    // over to the sequencer, or any sender's sent straight to the users (named once for
    // all its copies). Main's are named by the number the sequencer gave them, as the
    // users' marks are.
    std::map<std::pair<std::size_t, std::int64_t>,
             std::pair<std::size_t, std::vector<std::uint64_t>>>
        sends;
    std::vector<std::uint64_t> numbers = sequenceNumbers(record);
    // A record that does not tie numbers to lines names Main's messages by their seq.
    if (std::all_of(numbers.begin(), numbers.end(), [](std::uint64_t n) { return n == 0; }))
        numbers.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        const std::size_t lane = taskSlot(event.task);
        const bool direct = event.kind == EventKind::CopySent && event.task != SequencerTask;
        // A user's hand-over has no number yet: the sequencer gives it.
        const bool handedOver = event.kind == EventKind::HandOver && event.task == MainTask;
        if (!handedOver && !direct) continue;
        const std::uint64_t number = handedOver && !numbers.empty()
                                         ? (event.line < numbers.size() ? numbers[event.line] : 0)
                                         : event.seq;
        if (number == 0) continue;  // the run ended before the sequencer numbered it
        auto& group = sends[{lane, event.instant}];
        if (group.second.empty()) group.first = i;
        if (std::find(group.second.begin(), group.second.end(), number) == group.second.end())
            group.second.push_back(number);
    }
    for (auto& [at, group] : sends) {
        auto& [first, seqs] = group;
        DiagramLabel label;
        label.size = HandOverSize;
        label.look = Look::HandOver;
        std::sort(seqs.begin(), seqs.end());
        if (seqs.size() > static_cast<std::size_t>(diagram::StackMost)) {
            label.text = numberRange(seqs);
        } else {
            for (std::size_t k = 0; k < seqs.size(); ++k) {
                label.text += (k > 0 ? ", " : "") + std::to_string(seqs[k]);
            }
        }
        placer.place(layout.eventX[first], layout.eventY[first], 2, label, AboveFirst, false);
    }

    // A number at every mark: a display's in bold above it, an arrival's below it; a
    // mark standing for several names the range of each.
    for (const std::size_t drawer : drawers) {
        const auto members = membersOf(drawer);
        std::vector<std::uint64_t> shown, arrived;
        for (const std::size_t i : members) {
            if (isDisplayEvent(events[i].kind)) shown.push_back(events[i].seq);
            if (isArrival(events[i].kind) && !isOwnMessage(record, events[i]))
                arrived.push_back(events[i].seq);
        }
        const double x = layout.eventX[drawer], y = layout.eventY[drawer];
        const double reach = markReach(layout, drawer, !shown.empty());
        const std::size_t lane = taskSlot(events[drawer].task);
        const double laneY = lane < layout.laneY.size() ? layout.laneY[lane] : y;
        if (!shown.empty()) {
            DiagramLabel label;
            label.size = diagram::NumberSize;
            label.look = Look::Display;
            label.text = numberRange(shown);
            placer.place(x, y, reach, label, numberPlaces(layout, drawer, laneY, true), false);
        }
        std::sort(shown.begin(), shown.end());
        std::sort(arrived.begin(), arrived.end());
        if (!arrived.empty() && arrived != shown) {
            DiagramLabel label;
            label.size = diagram::NumberSize;
            label.look = Look::Arrival;
            label.text = numberRange(arrived);
            placer.place(x, y, reach, label, numberPlaces(layout, drawer, laneY, false), false);
        }
    }

    // Every proposal's priority and every final one beside its arrow ("1.2", "final
    // 1.3"), after the marks' numbers, true from the arrow's arrival on; off the lanes,
    // their bars and the unused lane's note.
    for (const double laneY : layout.laneY)
        placer.obstacle({layout.plotLeft, laneY - 8, layout.plotRight, laneY + 8});
    for (const HoldBackBar& bar : bars) {
        if (bar.top <= layout.eventY[bar.held] - diagram::BarHeight / 2)
            placer.obstacle({bar.left, bar.top, bar.right, bar.top + diagram::BarHeight});
    }
    if (layout.sequencerUnused && layout.laneY.size() > SequencerTask) {
        const double y = layout.laneY[SequencerTask] - UnusedNoteRise;
        placer.obstacle(
            {layout.plotLeft + UnusedNoteIndent, y - diagram::NoteSize,
             layout.plotLeft + UnusedNoteIndent + textWidth(UnusedLaneNote, diagram::NoteSize),
             y + 4});
    }
    const std::vector<std::ptrdiff_t> sentBy = diagramSends(record);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const bool proposal = events[i].kind == EventKind::ProposalReceived;
        if ((!proposal && events[i].kind != EventKind::FinalReceived) || sentBy[i] == NoEvent)
            continue;
        const std::string priority = agreedPriority(events[i]);
        if (priority.empty()) continue;
        const auto send = static_cast<std::size_t>(sentBy[i]);
        DiagramLabel label;
        label.size = PrioritySize;
        label.look = Look::Priority;
        label.text = proposal ? priority : "final " + priority;
        for (const double t : AlongArrow) {
            const double x = layout.eventX[send] + t * (layout.eventX[i] - layout.eventX[send]);
            const double y = layout.eventY[send] + t * (layout.eventY[i] - layout.eventY[send]);
            if (placer.place(x, y, 0, label, BesideFirst, false)) {
                layout.labels.back().markX = layout.eventX[i];
                break;
            }
        }
    }
}

}  // namespace qvaro
