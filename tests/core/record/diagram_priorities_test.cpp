// What the agreed order's picture says of its priorities: the value beside each
// proposal arrow and each final one, and in their tooltips; and hold-back bars on
// one lane at one time, each on a track of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/record/agreed_priority.h"
#include "core/record/diagram_holdbacks.h"
#include "core/record/diagram_svg.h"
#include "core/record/event_links.h"
#include "core/record/order_story.h"

namespace qvaro {
namespace {

const char* const GroupChat =
    "users 3\n0 u1+0 text Lunch? @0,2,1\n0.5 u3+3 image Photo @0,0,0\n"
    "re 1 1 u2+0 text Yes! @3,0,0\n4.5 text Welcome @1,0,3\n";

RunRecord agreedGroupChat() {
    return test::comparedScenario(GroupChat, {OrderName::Agreed}).front().record;
}

TEST(AgreedPriority, IsTheEventsPriorityForProposalsAndFinalsOnly) {
    struct Case {
        EventKind kind;
        Priority priority;
        const char* expected;
    };
    const Case cases[] = {
        {EventKind::ProposalSent, {1, 2}, "1.2"},
        {EventKind::ProposalReceived, {12, 3}, "12.3"},
        {EventKind::FinalSent, {3, 1}, "3.1"},
        {EventKind::FinalReceived, {4, 3}, "4.3"},
        // An event that carries none names none, whatever its line says.
        {EventKind::FinalReceived, {}, ""},
        // Another kind of event names no priority, though it carries one.
        {EventKind::DisplayedFromBuffer, {2, 1}, ""},
    };
    for (const Case& c : cases) {
        RunEvent event;
        event.kind = c.kind;
        event.priority = c.priority;
        event.text = "SENT PROPOSAL 9.9 TO MAIN";  // never read
        EXPECT_EQ(agreedPriority(event), c.expected) << static_cast<int>(c.kind);
    }
}

// The story writes each agreement's line from the same priority it puts in the
// event, so the picture's values are the board's.
TEST(AgreedPriority, IsThePriorityTheBoardLineWrites) {
    const RunRecord record = agreedGroupChat();
    std::size_t named = 0;
    for (const RunEvent& event : record.events) {
        const std::string value = agreedPriority(event);
        if (value.empty()) continue;
        ++named;
        EXPECT_NE(event.text.find(" " + value), std::string::npos) << event.text;
    }
    EXPECT_GT(named, 18u);
}

struct Label {
    double x = 0, y = 0;
    std::string anchor, text;
};

std::vector<Label> priorityLabels(const std::string& svg) {
    static const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="[0-9.]+"( text-anchor="(middle|end)")? class="number priority"[^>]*>([^<]*)</text>)re");
    std::vector<Label> labels;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        labels.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[4], (*it)[5]});
    }
    return labels;
}

// From a point to the segment (a, b).
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t =
        length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Every proposal and final arrow of the lesson has its value beside it, near the
// arrow itself, and says it in its tooltip; at 1,024 pixels as on the default width.
TEST(DiagramPriorities, EveryProposalAndFinalArrowCarriesItsValue) {
    const RunRecord record = agreedGroupChat();
    const std::vector<std::ptrdiff_t> sends = matchingSends(record);
    for (const double width : {1920.0, 1024.0}) {
        SCOPED_TRACE(width);
        DiagramOptions options;
        options.targetWidth = width;
        const DiagramLayout layout = layoutDiagram(record, options);
        const std::string svg = renderDiagramSvgElement(record, layout);
        const std::vector<Label> labels = priorityLabels(svg);
        std::size_t arrows = 0;
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const RunEvent& event = record.events[i];
            const bool proposal = event.kind == EventKind::ProposalReceived;
            if (!proposal && event.kind != EventKind::FinalReceived) continue;
            if (sends[i] == NoEvent) continue;  // a sender's own final: no arrow
            ++arrows;
            const std::string value = agreedPriority(event);
            ASSERT_FALSE(value.empty()) << event.text;
            const std::string text = proposal ? value : "final " + value;
            const auto s = static_cast<std::size_t>(sends[i]);
            // The label of this arrow: its text, the middle of its edge nearest the
            // arrow (its anchor) within 40 px of it.
            const bool beside = std::any_of(labels.begin(), labels.end(), [&](const Label& l) {
                return l.text == text &&
                       distanceToSegment(l.x, l.y - 5, layout.eventX[s], layout.eventY[s],
                                         layout.eventX[i], layout.eventY[i]) < 40;
            });
            EXPECT_TRUE(beside) << text << " beside the arrow into event " << i;
            const std::string tooltip = proposal ? " proposes priority " + value + " to "
                                                 : " the final priority " + value + ", ";
            EXPECT_NE(svg.find(tooltip), std::string::npos) << tooltip;
        }
        EXPECT_EQ(arrows, 18u);  // 4 messages, each 2 or 3 proposals and as many finals
        EXPECT_EQ(labels.size(), arrows);
    }
}

// Bars of copies held back on one lane at one time lie on tracks of their own: no
// two that overlap in time share a top, and each later track lies lower. (Copies
// that arrived at one instant stand apart by their marks already.)
TEST(DiagramHoldBacks, BarsAtOneTimeOnOneLaneLieApart) {
    for (const RunRecord& record : {agreedGroupChat(), test::groupChatStory()}) {
        SCOPED_TRACE(orderNameText(record.info.order));
        const DiagramLayout layout = layoutDiagram(record);
        const std::vector<HoldBackBar> bars = holdBackBars(record, layout);
        std::size_t overlapping = 0;
        for (std::size_t a = 0; a < bars.size(); ++a) {
            for (std::size_t b = a + 1; b < bars.size(); ++b) {
                if (record.events[bars[a].held].task != record.events[bars[b].held].task ||
                    layout.eventY[bars[a].held] != layout.eventY[bars[b].held])
                    continue;
                if (bars[a].right <= bars[b].left || bars[b].right <= bars[a].left) continue;
                ++overlapping;
                EXPECT_NE(bars[a].top, bars[b].top)
                    << "events " << bars[a].held << " and " << bars[b].held;
            }
        }
        for (const HoldBackBar& bar : bars) {
            EXPECT_DOUBLE_EQ(bar.top, layout.eventY[bar.held] - diagram::BarHeight / 2 +
                                          bar.track * diagram::TrackShift);
        }
        if (record.info.order == OrderName::Agreed) {
            EXPECT_GT(overlapping, 0u);
        }
    }
}

// Drawn in the file, a bar's tooltip stays with it, and every bar is drawn once.
TEST(DiagramHoldBacks, EveryBarIsDrawnOnceOnItsTrack) {
    const RunRecord record = agreedGroupChat();
    const DiagramLayout layout = layoutDiagram(record);
    const std::string svg = renderDiagramSvgElement(record, layout);
    const std::vector<HoldBackBar> bars = holdBackBars(record, layout);
    std::size_t drawn = 0;
    for (std::size_t at = svg.find("<rect class=\"holdback\""); at != std::string::npos;
         at = svg.find("<rect class=\"holdback\"", at + 1))
        ++drawn;
    EXPECT_EQ(drawn, bars.size());
    for (const HoldBackBar& bar : bars) {
        char y[32];
        std::snprintf(y, sizeof y, "y=\"%.1f\"", bar.top);  // as the file writes it
        EXPECT_NE(svg.find(y), std::string::npos) << y;
    }
}

// At the width the README recommends for a 1,024-pixel projector, no text of the
// picture is smaller than 12 pixels.
TEST(DiagramPriorities, NoTextUnder12PixelsAt1024) {
    for (const RunRecord& record : {agreedGroupChat(), test::groupChatStory()}) {
        SCOPED_TRACE(orderNameText(record.info.order));
        DiagramOptions options;
        options.targetWidth = 1024;
        const std::string svg = renderDiagramSvg(record, options);
        static const std::regex size(R"re(font-size="([0-9.]+)")re");
        std::size_t sizes = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), size);
             it != std::sregex_iterator(); ++it, ++sizes)
            EXPECT_GE(std::stod((*it)[1]), 12) << (*it)[0];
        EXPECT_GT(sizes, 10u);
    }
}

}  // namespace
}  // namespace qvaro
