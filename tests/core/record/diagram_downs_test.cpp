// Processes that crash in the diagram: the cross where a process went down, the
// band while it was down, the triangle where it came back, and what reached it
// while it was down drawn from its send to a ring on the down lane.

#include "core/record/diagram_downs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/diagram_holdbacks.h"
#include "core/record/diagram_legend.h"
#include "core/record/diagram_svg.h"
#include "core/scenario/scenario_file.h"
#include "core/story/story.h"
#include "record_fixture.h"
#include "svg_tools.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;
using testing::Second;

std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The fields of an event that these records need, in the record's own order.
struct Made {
    TaskIndex task = MainTask;
    EventKind kind = EventKind::HandOver;
    int user = 0;
    std::uint64_t seq = 0;
    double seconds = 0;
    std::string type = "text";
    std::string word = "w";
    int attempt = 0;
    std::uint64_t line = 0;
    std::string text = {};
    Parcel parcel = Parcel::None;  // what a LostAtDown stands for
    Priority priority = {};
};

RunEvent made(const Made& m) {
    RunEvent e;
    e.task = m.task;
    e.kind = m.kind;
    e.user = m.user;
    e.seq = m.seq;
    e.attempt = m.attempt;
    e.type = m.type;
    e.word = m.word;
    e.instant = std::llround(m.seconds * 1e9);
    e.text = m.text;
    e.line = m.line;
    e.parcel = m.parcel;
    e.priority = m.priority;
    return e;
}

RunRecord recordOf(OrderName order, const std::vector<Made>& events) {
    RunRecord record;
    record.info.users = 3;
    record.info.order = order;
    record.info.seed = 7;
    for (int k = 1; k <= 5; ++k) record.info.messages.push_back({"text", "w", Second, 0, 0});
    for (const Made& m : events) record.events.push_back(made(m));
    return record;
}

void sortByInstant(RunRecord& record) {
    std::stable_sort(record.events.begin(), record.events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.instant < b.instant; });
}

// Two users take three copies; User 2 crashes at 3.5 s, copy 2 reaches it at 4.2 s
// while it is down, it restarts at 4.8 s and holds copy 3 back from 5.2 s on.
RunRecord userDownRecord() {
    RunRecord record = holdBackRecord({{1, 2, 3}, {1, 2, 3}});
    for (RunEvent& e : record.events) {
        if (e.task != userTask(2)) continue;
        if (e.seq == 2) {
            e.kind = EventKind::LostAtDown;
            e.parcel = Parcel::Copy;
        }
        if (e.seq == 3) e.kind = EventKind::HeldBack;
    }
    record.events.push_back(made({userTask(2), EventKind::Crashed, 2, 0, 3.5, "", ""}));
    record.events.push_back(made({userTask(2), EventKind::Restarted, 2, 0, 4.8, "", ""}));
    sortByInstant(record);
    return record;
}

// Main hands two messages over; the sequencer crashes at 1.5 s and never comes back,
// so Main's third, handed over at 2 s, is lost there.
RunRecord sequencerDownRecord() {
    RunRecord record = holdBackRecord({{1, 2}, {1, 2}});
    record.info.messages.push_back({"video", "m3", Second, 0, 0});
    record.events.push_back(made({SequencerTask, EventKind::Crashed, 0, 0, 1.5, "", ""}));
    record.events.push_back(made({MainTask, EventKind::HandOver, 0, 3, 2, "video", "m3", 0, 3}));
    record.events.push_back(made({SequencerTask,
                                  EventKind::LostAtDown,
                                  0,
                                  3,
                                  2,
                                  "video",
                                  "m3",
                                  0,
                                  3,
                                  {},
                                  Parcel::HandOver}));
    sortByInstant(record);
    return record;
}

std::size_t indexOf(const RunRecord& record, EventKind kind, std::size_t nth = 0) {
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        if (record.events[i].kind == kind && nth-- == 0) return i;
    }
    ADD_FAILURE() << "no such event";
    return 0;
}

std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> numbers;
    static const std::regex number(R"([-0-9.]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::stod((*it)[0]));
    }
    return numbers;
}

// The path data and tooltip of every path of `className` that carries a tooltip.
std::vector<std::pair<std::string, std::string>> titledPaths(const std::string& svg,
                                                             const std::string& className) {
    std::vector<std::pair<std::string, std::string>> paths;
    const std::regex path("<path class=\"" + className +
                          "\"[^>]* d=\"([^\"]*)\"><title>([^<]*)</title></path>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
         ++it) {
        paths.push_back({(*it)[1], (*it)[2]});
    }
    return paths;
}

// Where a crash's cross, a restart's triangle and a ring stand, from their path data:
// the middle of the cross's first stroke, the triangle's left end and middle height,
// the middle of the ring's first circle.
struct At {
    double x = 0, y = 0;
};
At crossAt(const std::string& d) {
    const auto n = numbersIn(d);  // M x,y l dx,dy ...
    return {n[0] + n[2] / 2, n[1] + n[3] / 2};
}
At triangleAt(const std::string& d) {
    const auto n = numbersIn(d);  // M x,top l w,h ...
    return {n[0], n[1] + n[3]};
}
At ringAt(const std::string& d) {
    const auto n = numbersIn(d);  // M left,y a r,r 0 1,0 2r,0 ...
    return {n[0] + n[2], n[1]};
}

TEST(DiagramDowns, ACrashIsACrossOnItsLaneAndTheTimeDownABandToTheRestartOrTheLanesEnd) {
    struct Case {
        const char* name;
        RunRecord record;
        TaskIndex task;
        std::string crashed;  // the cross's tooltip
        std::string down;     // the band's
        std::string restarted;
    };
    const Case cases[] = {
        {"user", userDownRecord(), userTask(2), "User 2 crashed at 3.50 s",
         "User 2 down from 3.50 s to 4.80 s: what reached it then was lost",
         "User 2 restarted at 4.80 s, after 1.30 s down"},
        {"sequencer", sequencerDownRecord(), SequencerTask,
         "The Sequencer crashed at 1.50 s and was down to the end of the run",
         "The Sequencer down from 1.50 s to the end of the run: what reached it then was lost", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagramLayout layout = layoutDiagram(c.record);
        const std::string svg = renderDiagramSvgElement(c.record, layout);
        const double laneY = layout.laneY[static_cast<std::size_t>(c.task)];
        const double crashX = layout.eventX[indexOf(c.record, EventKind::Crashed)];

        const auto crosses = titledPaths(svg, "crash");
        ASSERT_EQ(crosses.size(), 1u);
        EXPECT_EQ(crosses[0].second, c.crashed);
        EXPECT_NEAR(crossAt(crosses[0].first).x, crashX, 0.1);
        EXPECT_NEAR(crossAt(crosses[0].first).y, laneY, 0.1);

        const auto bands = titledPaths(svg, "down");
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].second, c.down);
        const auto band = numbersIn(bands[0].first);  // M left,top H right v height H left z
        ASSERT_GE(band.size(), 4u);
        const double end = c.restarted.empty()
                               ? layout.plotRight + 16  // where the lane's line ends
                               : layout.eventX[indexOf(c.record, EventKind::Restarted)];
        EXPECT_NEAR(band[0], crashX, 0.1);
        EXPECT_NEAR(band[2], end, 0.1);
        // Along the lane, a little above and below it.
        EXPECT_LT(band[1], laneY);
        EXPECT_NEAR(band[1] + band[3] / 2, laneY, 0.1);
        EXPECT_LT(band[3], 30);

        const auto triangles = titledPaths(svg, "restart");
        ASSERT_EQ(triangles.size(), c.restarted.empty() ? 0u : 1u);
        if (!c.restarted.empty()) {
            EXPECT_EQ(triangles[0].second, c.restarted);
            EXPECT_NEAR(triangleAt(triangles[0].first).x, end, 0.1);
            EXPECT_NEAR(triangleAt(triangles[0].first).y, laneY, 0.1);
        }
        // Under the marks' other looks: the band before the first arrow, the cross
        // before the first arrival dot.
        EXPECT_LT(svg.find("<path class=\"down\""), svg.find("<g class=\"arrow "));
        EXPECT_LT(svg.find("<path class=\"crash\""), svg.find("<circle class=\"arrival\""));
    }
}

// One thing lost at a down process, with the sends it could be taken for.
struct LostCase {
    const char* id;  // the test's name
    const char* name;
    OrderName order;
    std::vector<Made> events;
    std::size_t lost;  // the LostAtDown event
    std::size_t send;  // the send it came from
    std::string look;  // the arrow's class after "arrow down-lost "
    std::string tooltip;
};

void PrintTo(const LostCase& c, std::ostream* out) { *out << c.name; }

std::vector<LostCase> lostCases() {
    const TaskIndex u1 = userTask(1), u2 = userTask(2), u3 = userTask(3);
    using K = EventKind;
    // An agreement's messages go by their line and carry no type.
    const Made finalToUser2{u1, K::FinalSent, 2, 1, 1.5, "", "", 0, 1, {}, Parcel::None, {2, 3}};
    return {
        {"CopyFromSequencer",
         "a copy from the sequencer, not the copy of the same number for another user",
         OrderName::Sequencer,
         {{u2, K::Crashed, 2, 0, 0.5, "", ""},
          {SequencerTask, K::CopySent, 1, 3, 1},
          {SequencerTask, K::CopySent, 2, 3, 1},
          {u2, K::LostAtDown, 2, 3, 2, "text", "w", 0, 0, {}, Parcel::Copy}},
         3,
         2,
         "text",
         "Seq 3, text, w: copy to User 2, lost: User 2 was down, 1.00 s to 2.00 s"},
        {"ResentCopy",
         "a resent copy, not the first sending that was lost on the way",
         OrderName::Sequencer,
         {{SequencerTask, K::CopySent, 2, 3, 1},
          {u2, K::CopyLost, 2, 3, 2},
          {u2, K::Crashed, 2, 0, 2.5, "", ""},
          {SequencerTask, K::CopyResent, 2, 3, 3, "text", "w", 1},
          {u2, K::LostAtDown, 2, 3, 4, "text", "w", 1, 0, {}, Parcel::Copy}},
         4,
         3,
         "text",
         "Seq 3, text, w: copy resent to User 2, lost: User 2 was down, 3.00 s to 4.00 s"},
        {"LastNumber",
         "the last number, not the copy of that number",
         OrderName::Sequencer,
         {{u2, K::Crashed, 2, 0, 0.5, "", ""},
          {SequencerTask, K::CopySent, 2, 4, 1},
          {SequencerTask, K::LastSeqSent, 2, 4, 1, "", ""},
          {u2, K::LostAtDown, 2, 4, 2, "", "", 0, 0, {}, Parcel::Announcement}},
         3,
         2,
         "announce",
         "The last number is 4: told to User 2, lost: User 2 was down, 1.00 s to 2.00 s"},
        {"ResendRequest",
         "a resend request at the sequencer, not the same user's message",
         OrderName::Sequencer,
         {{SequencerTask, K::Crashed, 0, 0, 0.5, "", ""},
          {u1, K::HandOver, 0, 0, 1, "image", "pic", 0, 2},
          {u1, K::ResendRequested, 1, 2, 1, "", ""},
          {SequencerTask, K::LostAtDown, 1, 2, 3, "", "", 0, 0, {}, Parcel::Request}},
         3,
         2,
         "request",
         "Seq 2: User 1 asks the Sequencer to send it again, lost: the Sequencer was down, "
         "1.00 s to 3.00 s"},
        {"UsersMessage",
         "a user's message at the sequencer, not its request",
         OrderName::Sequencer,
         {{SequencerTask, K::Crashed, 0, 0, 0.5, "", ""},
          {u1, K::HandOver, 0, 0, 1, "image", "pic", 0, 5},
          {u1, K::ResendRequested, 1, 5, 1, "", ""},
          {SequencerTask, K::LostAtDown, 1, 5, 3, "image", "pic", 0, 5, {}, Parcel::Uplink}},
         3,
         1,
         "image",
         "Message 5, image, pic: sent by User 1 to the Sequencer, lost: the Sequencer was "
         "down, 1.00 s to 3.00 s"},
        {"MainsHandOver",
         "Main's hand-over at the sequencer",
         OrderName::Sequencer,
         {{SequencerTask, K::Crashed, 0, 0, 0.5, "", ""},
          {MainTask, K::HandOver, 0, 1, 1, "text", "hi", 0, 1},
          {SequencerTask, K::Sequenced, 0, 1, 1, "text", "hi", 0, 1},
          {MainTask, K::HandOver, 0, 2, 2, "video", "<&>", 0, 2},
          {SequencerTask, K::LostAtDown, 0, 2, 2, "video", "<&>", 0, 2, {}, Parcel::HandOver}},
         4,
         3,
         "video",
         "Message 2, video, &lt;&amp;&gt;: handed over to the Sequencer, lost: the Sequencer "
         "was down, 2.00 s to 2.00 s"},
        {"Proposal",
         "a proposal at its down sender, from the user that proposed it",
         OrderName::Agreed,
         {{u1, K::Crashed, 1, 0, 0.5, "", ""},
          {u2, K::ProposalSent, 1, 1, 1, "", "", 0, 1, {}, Parcel::None, {2, 2}},
          {u3, K::ProposalSent, 1, 1, 1, "", "", 0, 1, {}, Parcel::None, {3, 3}},
          {u1, K::LostAtDown, 3, 1, 2, "", "", 0, 1, {}, Parcel::Proposal, {3, 3}}},
         3,
         2,
         "proposal",
         "Message 1: User 3 proposes priority 3.3 to User 1, lost: User 1 was down, 1.00 s to "
         "2.00 s"},
        {"FinalPriority",
         "a final priority, not the copy of its message",
         OrderName::Agreed,
         {{u2, K::Crashed, 2, 0, 0.5, "", ""},
          {u1, K::CopySent, 2, 1, 1, "text", "w", 0, 1},
          finalToUser2,
          {u2, K::LostAtDown, 2, 1, 3, "", "", 0, 1, {}, Parcel::Final, {2, 3}}},
         3,
         2,
         "final",
         "Message 1: User 1 tells User 2 the final priority 2.3, lost: User 2 was down, 1.50 s "
         "to 3.00 s"},
        {"CopyFromSender",
         "a copy from its sender, not the final priority of its message",
         OrderName::Agreed,
         {{u2, K::Crashed, 2, 0, 0.5, "", ""},
          {u1, K::CopySent, 2, 1, 1, "text", "w", 0, 1},
          finalToUser2,
          {u2, K::LostAtDown, 2, 1, 3, "text", "w", 0, 1, {}, Parcel::Copy}},
         3,
         1,
         "text",
         "Message 1, text, w: copy to User 2, sent by User 1, lost: User 2 was down, 1.00 s to "
         "3.00 s"},
    };
}

class LostAtDown : public ::testing::TestWithParam<LostCase> {};

// What reached a down process runs from the send a receive of it would take to a
// ring on the down lane at the instant it arrived: the send's look without a head,
// never the cross of a copy lost on the way.
TEST_P(LostAtDown, RunsFromItsSendToARingOnTheDownLane) {
    const LostCase& c = GetParam();
    const RunRecord record = recordOf(c.order, c.events);
    ASSERT_EQ(record.events[c.lost].kind, EventKind::LostAtDown);
    const std::vector<std::ptrdiff_t> sends = diagramSends(record);
    EXPECT_EQ(sends[c.lost], static_cast<std::ptrdiff_t>(c.send));
    // The other events keep the sends matchingSends gives them.
    const std::vector<std::ptrdiff_t> plain = matchingSends(record);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        if (i != c.lost) {
            EXPECT_EQ(sends[i], plain[i]) << i;
        }
    }

    const DiagramLayout layout = layoutDiagram(record);
    const std::string svg = renderDiagramSvgElement(record, layout);
    const std::regex arrow(
        "<g class=\"arrow down-lost ([a-z]+)\"><title>([^<]*)</title><line x1=\""
        "([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"([^>]*)/>"
        "</g>");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(svg, found, arrow)) << svg;
    EXPECT_EQ(found[1], c.look);
    EXPECT_EQ(found[2], c.tooltip);
    const auto laneOf = [&](std::size_t i) {
        return layout.laneY[static_cast<std::size_t>(record.events[i].task)];
    };
    EXPECT_NEAR(std::stod(found[3]), layout.eventX[c.send], 0.1);
    EXPECT_NEAR(std::stod(found[4]), laneOf(c.send), 0.1);
    EXPECT_NEAR(std::stod(found[5]), layout.eventX[c.lost], 0.1);
    EXPECT_NEAR(std::stod(found[6]), laneOf(c.lost), 0.1);
    EXPECT_EQ(found[7].str().find("marker-end"), std::string::npos) << "it arrived nowhere";
    EXPECT_EQ(countOf(svg, "<g class=\"arrow down-lost "), 1u);

    const auto rings = titledPaths(svg, "down-lost");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].second, c.tooltip);
    EXPECT_NEAR(ringAt(rings[0].first).x, layout.eventX[c.lost], 0.1);
    EXPECT_NEAR(ringAt(rings[0].first).y, laneOf(c.lost), 0.1);
    EXPECT_EQ(countOf(svg, "lost-cross"), countOf(svg, "class=\"arrow lost "));
}

INSTANTIATE_TEST_SUITE_P(DiagramDowns, LostAtDown, ::testing::ValuesIn(lostCases()),
                         [](const ::testing::TestParamInfo<LostCase>& param) {
                             return param.param.id;
                         });

// The sequencer tells a user the last number twice; the first reaches it while it is
// down, the second after its restart. Each takes its own send, in turn.
TEST(DiagramDowns, ALossAtADownProcessTakesItsTurnAmongTheReceivesOfItsLink) {
    const TaskIndex u2 = userTask(2);
    using K = EventKind;
    const RunRecord record = recordOf(
        OrderName::Sequencer, {{u2, K::Crashed, 2, 0, 0.5, "", ""},
                               {SequencerTask, K::LastSeqSent, 2, 3, 1, "", ""},
                               {u2, K::LostAtDown, 2, 3, 2, "", "", 0, 0, {}, Parcel::Announcement},
                               {u2, K::Restarted, 2, 0, 2.5, "", ""},
                               {SequencerTask, K::LastSeqSent, 2, 3, 3, "", ""},
                               {u2, K::LastSeqReceived, 2, 3, 4, "", ""}});
    const std::vector<std::ptrdiff_t> sends = diagramSends(record);
    EXPECT_EQ(sends[2], 1);
    EXPECT_EQ(sends[5], 4);
    const std::string svg = renderDiagramSvg(record);
    EXPECT_EQ(countOf(svg, "<title>The last number is 3: told to User 2, 3.00 s to 4.00 s</title>"),
              1u);
    EXPECT_EQ(countOf(svg,
                      "<title>The last number is 3: told to User 2, lost: User 2 was down, "
                      "1.00 s to 2.00 s</title>"),
              2u);  // the arrow's and the ring's
}

// What arrives at the instant of a crash is lost there, where the crash's cross stands:
// its ring stands off the lane, on the side it came from, clear of the cross; what
// arrives later stands on the lane.
TEST(DiagramDowns, ALossAtTheCrashStandsBesideTheCrossOnTheSideItCameFrom) {
    using K = EventKind;
    struct Case {
        const char* name;
        TaskIndex sender;
        double lostAt;
        double offLane;  // the ring's y less the lane's: negative above it
    };
    const Case cases[] = {
        {"from Main above, at the crash", MainTask, 1.5, -1},
        {"from User 2 below, at the crash", userTask(2), 1.5, 1},
        {"from Main, later", MainTask, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunRecord record = recordOf(
            OrderName::Sequencer, {{SequencerTask, K::Crashed, 0, 0, 1.5, "", ""},
                                   {c.sender, K::HandOver, 0, 0, 1, "text", "w", 0, 2},
                                   {SequencerTask,
                                    K::LostAtDown,
                                    userOfTask(c.sender),
                                    2,
                                    c.lostAt,
                                    "text",
                                    "w",
                                    0,
                                    2,
                                    {},
                                    c.sender == MainTask ? Parcel::HandOver : Parcel::Uplink},
                                   {userTask(1), K::Displayed, 1, 1, 6}});
        const DiagramLayout layout = layoutDiagram(record);
        const std::string svg = renderDiagramSvgElement(record, layout);
        const double laneY = layout.laneY[SequencerTask];
        const auto rings = titledPaths(svg, "down-lost");
        const auto crosses = titledPaths(svg, "crash");
        ASSERT_EQ(rings.size(), 1u);
        ASSERT_EQ(crosses.size(), 1u);
        const At ring = ringAt(rings[0].first), cross = crossAt(crosses[0].first);
        EXPECT_NEAR(ring.x, layout.eventX[2], 0.1);
        if (c.offLane == 0) {
            EXPECT_NEAR(ring.y, laneY, 0.1);
        } else {
            EXPECT_GT((ring.y - laneY) * c.offLane, 0);
            // Clear of the cross: more than both their reaches apart.
            EXPECT_GE(std::abs(ring.y - cross.y), CrashReach + LostThereReach);
        }
        // The arrow ends at the ring.
        static const std::regex arrowEnd(
            R"re(<g class="arrow down-lost text"><title>[^<]*</title><line [^>]* x2="([-0-9.]+)" y2="([-0-9.]+)")re");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(svg, found, arrowEnd));
        EXPECT_NEAR(std::stod(found[1]), ring.x, 0.1);
        EXPECT_NEAR(std::stod(found[2]), ring.y, 0.1);
    }
}

// Without a send in the record the ring still says what was lost, and where.
TEST(DiagramDowns, ALossWithoutItsSendIsARingThatSaysWhatWasLost) {
    const RunRecord record = recordOf(
        OrderName::Sequencer,
        {{userTask(2), EventKind::Crashed, 2, 0, 0.5, "", ""},
         {userTask(2), EventKind::LostAtDown, 2, 4, 2, "image", "x", 0, 0, {}, Parcel::Copy}});
    EXPECT_EQ(diagramSends(record)[1], NoEvent);
    const std::string svg = renderDiagramSvg(record);
    EXPECT_EQ(countOf(svg, "class=\"arrow "), 0u);
    const auto rings = titledPaths(svg, "down-lost");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].second,
              "Seq 4, image, x: reached User 2 and was lost: User 2 was down, 2.00 s");
}

// A crash starts a span only for a process that is up, a restart ends one only for a
// process that is down; a process may go down more than once.
TEST(DiagramDowns, SpansPairEachCrashWithTheNextRestartOfItsProcess) {
    using K = EventKind;
    const TaskIndex u1 = userTask(1), u2 = userTask(2);
    const RunRecord record = recordOf(OrderName::Sequencer, {{u1, K::Restarted, 1, 0, 0.5},
                                                             {u1, K::Crashed, 1, 0, 1},
                                                             {u2, K::Crashed, 2, 0, 1.5},
                                                             {u1, K::Crashed, 1, 0, 2},
                                                             {u1, K::Restarted, 1, 0, 3},
                                                             {u1, K::Restarted, 1, 0, 3.5},
                                                             {u1, K::Crashed, 1, 0, 4}});
    const std::vector<DownSpan> spans = downSpans(record);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].task, u1);
    EXPECT_EQ(spans[0].crash, 1u);
    EXPECT_EQ(spans[0].restart, 4);
    EXPECT_EQ(spans[1].task, u2);
    EXPECT_EQ(spans[1].crash, 2u);
    EXPECT_EQ(spans[1].restart, NoEvent);
    EXPECT_EQ(spans[2].task, u1);
    EXPECT_EQ(spans[2].crash, 6u);
    EXPECT_EQ(spans[2].restart, NoEvent);
    const std::string svg = renderDiagramSvg(record);
    EXPECT_EQ(titledPaths(svg, "down").size(), 3u);
    EXPECT_EQ(titledPaths(svg, "crash").size(), 4u);  // every crash the record tells
    EXPECT_EQ(titledPaths(svg, "restart").size(), 3u);
}

// The legend names each mark of a crash where the picture has it: a record without
// crashes shows none of them, and the line of what was lost at a down process is
// explained even when nothing of its look arrived anywhere.
TEST(DiagramDowns, TheLegendNamesTheMarksOfCrashesThatThePictureHas) {
    using Kind = LegendEntry::Kind;
    const auto shown = [](const RunRecord& record) {
        const DiagramLayout layout = layoutDiagram(record);
        const std::vector<Kind> kinds = legendKinds(record, layout);
        return std::set<Kind>(kinds.begin(), kinds.end());
    };
    const std::set<Kind> downKinds{Kind::Crash, Kind::Down, Kind::Restart, Kind::LostAtDown};
    const auto downOnly = [&](const std::set<Kind>& kinds) {
        std::set<Kind> only;
        for (const Kind kind : kinds)
            if (downKinds.count(kind) != 0) only.insert(kind);
        return only;
    };
    RunRecord crashOnly = holdBackRecord({{1, 2}});
    crashOnly.events.push_back(made({userTask(1), EventKind::Crashed, 1, 0, 9, "", ""}));
    RunRecord withFaultLines = holdBackRecord({{1, 2}});
    withFaultLines.info.faults = {{ProcessFault::Kind::Crash, 1, Second, 1}};

    EXPECT_EQ(downOnly(shown(holdBackRecord({{2, 1, 3}}))), std::set<Kind>{});
    EXPECT_EQ(downOnly(shown(withFaultLines)), std::set<Kind>{});
    EXPECT_EQ(downOnly(shown(crashOnly)), (std::set<Kind>{Kind::Crash, Kind::Down}));
    EXPECT_EQ(downOnly(shown(userDownRecord())), downKinds);
    EXPECT_EQ(downOnly(shown(sequencerDownRecord())),
              (std::set<Kind>{Kind::Crash, Kind::Down, Kind::LostAtDown}));
    // A resend request lost at the down sequencer: its look is the request's.
    const LostCase request = lostCases()[3];
    ASSERT_EQ(request.look, "request");
    EXPECT_EQ(shown(recordOf(request.order, request.events)).count(Kind::Request), 1u);
    // Video arrived nowhere: only the hand-over lost at the sequencer is drawn in it.
    EXPECT_EQ(shown(sequencerDownRecord()).count(Kind::TypeVideo), 1u);

    // The entries as the picture writes them, after the others.
    const std::string svg = renderDiagramSvg(userDownRecord());
    std::vector<std::string> texts;
    static const std::regex entry(R"re(<g class="legend">.*?>([^<>]+)</text></g>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), entry);
         it != std::sregex_iterator(); ++it) {
        texts.push_back((*it)[1]);
    }
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"crashed", "down", "restarted", "lost at a down process"}));
    // The samples carry no class of the marks they explain.
    EXPECT_EQ(titledPaths(svg, "crash").size(), countOf(svg, "class=\"crash\""));
}

// A record without crashes draws nothing of them, whatever the scenario's lines say:
// only the table says what the pauses after those lines count from.
TEST(DiagramDowns, FaultLinesWithoutCrashEventsChangeNoMark) {
    const auto marks = [](const std::string& svg) {
        return svg.substr(0, svg.find("<g class=\"messages\""));
    };
    for (RunRecord record :
         {holdBackRecord({{2, 1, 3}, {1, 3, 2}}), testing::inOrderRecord(4, 2)}) {
        const std::string before = renderDiagramSvg(record);
        const std::string page =
            renderDiagramSvgElement(record, layoutDiagram(record), MarkElements::MergedByLook);
        record.info.faults = {{ProcessFault::Kind::Crash, 2, Second, 1},
                              {ProcessFault::Kind::Restart, 2, Second, 2}};
        EXPECT_EQ(marks(renderDiagramSvg(record)), marks(before));
        EXPECT_EQ(marks(renderDiagramSvgElement(record, layoutDiagram(record),
                                                MarkElements::MergedByLook)),
                  marks(page));
        for (const char* piece :
             {"class=\"down", "class=\"crash\"", "class=\"restart\"", "#b3261e", ">crashed<"}) {
            EXPECT_EQ(countOf(before, piece), 0u) << piece;
        }
    }
}

// User 1 holds copy 2 back from 2.1 s; it crashes at 2.5 s and restarts at 3.5 s.
// Under the sequencer the crash empties its buffer: copy 2 comes again at 4 s and is
// held back anew until copy 1 arrives at 5 s. Under agreement on priorities a user
// keeps what it holds, and shows it after its restart.
TEST(DiagramDowns, ACrashEndsTheHoldBackBarsOfWhatItLostAndNoOther) {
    using K = EventKind;
    const TaskIndex u1 = userTask(1);
    const RunRecord sequencer = recordOf(
        OrderName::Sequencer, {{u1, K::HeldBack, 1, 2, 2.1},
                               {u1, K::Crashed, 1, 0, 2.5},
                               {u1, K::LostAtDown, 1, 1, 3, "text", "w", 0, 0, {}, Parcel::Copy},
                               {u1, K::Restarted, 1, 0, 3.5},
                               {u1, K::HeldBack, 1, 2, 4},
                               {u1, K::Displayed, 1, 1, 5},
                               {u1, K::DisplayedFromBuffer, 1, 2, 5}});
    const RunRecord agreed =
        recordOf(OrderName::Agreed, {{u1, K::HeldBack, 1, 2, 2.1, "text", "w", 0, 2},
                                     {u1, K::Crashed, 1, 0, 2.5},
                                     {u1, K::Restarted, 1, 0, 3.5},
                                     {u1, K::Displayed, 1, 1, 4, "text", "w", 0, 1},
                                     {u1, K::DisplayedFromBuffer, 1, 2, 4, "text", "w", 0, 2}});
    struct Bar {
        std::size_t held;
        std::ptrdiff_t release, crash;
    };
    const std::pair<const RunRecord*, std::vector<Bar>> cases[] = {
        {&sequencer, {{0, NoEvent, 1}, {4, 6, NoEvent}}},
        {&agreed, {{0, 4, NoEvent}}},
    };
    for (const auto& [record, want] : cases) {
        SCOPED_TRACE(orderNameText(record->info.order));
        const DiagramLayout layout = layoutDiagram(*record);
        const std::vector<HoldBackBar> bars = holdBackBars(*record, layout);
        ASSERT_EQ(bars.size(), want.size());
        for (std::size_t k = 0; k < bars.size(); ++k) {
            EXPECT_EQ(bars[k].held, want[k].held);
            EXPECT_EQ(bars[k].release, want[k].release);
            EXPECT_EQ(bars[k].crash, want[k].crash);
            const std::ptrdiff_t end = want[k].release != NoEvent ? want[k].release : want[k].crash;
            EXPECT_NEAR(bars[k].right, layout.eventX[static_cast<std::size_t>(end)], 0.1);
        }
        const std::string svg = renderDiagramSvgElement(*record, layout);
        EXPECT_EQ(countOf(svg, "held back by User 1, lost in its crash at 2.50 s</title>"),
                  record == &sequencer ? 1u : 0u);
    }
}

std::size_t subpaths(const std::string& page, const std::string& className) {
    std::size_t total = 0;
    const std::string start = "<path class=\"" + className + "\"";
    for (std::size_t at = page.find(start); at != std::string::npos;
         at = page.find(start, at + 1)) {
        const std::size_t d = page.find(" d=\"", at);
        total += countOf(page.substr(d, page.find('"', d + 4) - d), "M");
    }
    return total;
}

// The page's form: each look's marks in one path, the band over the hold-back bars
// and under the arrows, the crosses, triangles and rings over the arrows; no tooltips.
TEST(DiagramDowns, MergedMarksKeepEveryMarkOfACrash) {
    RunRecord record = userDownRecord();
    const std::size_t shift = record.events.size();
    const RunRecord sequencer = sequencerDownRecord();
    // Both processes down in one picture: User 2's events, then the sequencer's with
    // Main's hand-over as a fourth message.
    for (RunEvent e : sequencer.events) {
        if (e.kind == EventKind::Crashed || e.kind == EventKind::LostAtDown ||
            (e.kind == EventKind::HandOver && e.seq == 3)) {
            e.instant += 10 * Second;
            if (e.seq == 3) e.seq = e.line = 4;
            record.events.push_back(e);
        }
    }
    record.info.messages.push_back({"video", "m4", Second, 0, 0});
    ASSERT_GT(record.events.size(), shift);
    const DiagramLayout layout = layoutDiagram(record);
    const std::string page = renderDiagramSvgElement(record, layout, MarkElements::MergedByLook);
    EXPECT_EQ(subpaths(page, "down"), 2u);
    EXPECT_EQ(subpaths(page, "crash"), 2u);
    EXPECT_EQ(subpaths(page, "restart"), 1u);
    EXPECT_EQ(subpaths(page, "down-lost"), 2u * 2);  // a circle and a bar each
    EXPECT_EQ(subpaths(page, "arrow down-lost image"), 1u);
    EXPECT_EQ(subpaths(page, "arrow down-lost video"), 1u);
    EXPECT_EQ(countOf(page, "crashed at"), 0u);
    EXPECT_GT(page.find("<path class=\"down\""), page.find("<path class=\"holdback\""));
    EXPECT_LT(page.find("<path class=\"down\""), page.find("<path class=\"arrow "));
    EXPECT_LT(page.find("<path class=\"arrowheads\""), page.find("<path class=\"crash\""));
    EXPECT_LT(page.find("<path class=\"crash\""), page.find("<path class=\"arrival\""));
}

// A scenario's text told as a story under `order`.
RunRecord told(const std::string& text, OrderName order, bool recover) {
    auto parsed = parseScenario(text, 3);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    RunRecord record;
    if (!std::holds_alternative<Scenario>(parsed)) return record;
    const Scenario& scenario = std::get<Scenario>(parsed);
    StoryPlan plan;
    plan.seed = 7;
    plan.users = 3;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    plan.recover = recover;
    plan.order = order;
    record.info.users = 3;
    record.info.order = order;
    record.info.recover = recover;
    record.info.seed = 7;
    record.info.faults = scenario.faults;
    for (const MessagesQueue& m : scenario.messages) {
        record.info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                        m.waitDuration, m.sender, m.replyTo});
    }
    record.events = computeRunTimeStory(scenario.messages, plan);
    return record;
}

// User 2 is down from 1 s to 5 s while copies reach it; User 1 sends, User 3 answers.
const std::string UserDown =
    "0 text A @0,0,0\n"
    "1 crash u2\n"
    "1 u1+0 image B @0,2,0\n"
    "re 1 1 u3 text C\n"
    "3 restart u2\n";
// Then, with the sequencer, a copy lost on the way and asked for again.
const std::string ThenRecovered = UserDown + "1 video D @0,0,x\n1 text E\n";
// Or the sequencer goes down for good while Main and User 2 still send.
const std::string ThenSequencerDown =
    UserDown + "1 video D\n1 crash sequencer\n1 text E\n0.5 u2 text F\n";

// Senders go down: User 1 after sending A, so that what answers A reaches it down
// (under agreement, the proposals of its place); User 2 while B's copy comes.
const std::string SendersDown =
    "0 u1 text A @1,1,1\n"
    "0.2 crash u1\n"
    "3 restart u1\n"
    "0 u3 text B @1,1,1\n"
    "1.2 crash u2\n"
    "4 restart u2\n";

struct Told {
    std::string name;
    RunRecord record;
};

std::vector<Told> toldRecords() {
    std::vector<Told> records;
    records.push_back({"recovered", told(ThenRecovered, OrderName::Sequencer, true)});
    for (const OrderName order : AllOrders) {
        const std::string name(orderNameText(order));
        records.push_back({name, told(ThenSequencerDown, order, false)});
        records.push_back({name + "-senders", told(SendersDown, order, false)});
    }
    return records;
}

// Stories the engine tells: every crash and restart has its mark, everything lost at a
// down process comes from its send.
TEST(DiagramDowns, EveryOrdersStoryOfCrashesIsDrawnWhole) {
    for (const Told& t : toldRecords()) {
        SCOPED_TRACE(t.name);
        const RunRecord& record = t.record;
        const std::size_t crashes = testing::countKind(record, EventKind::Crashed);
        const std::size_t lost = testing::countKind(record, EventKind::LostAtDown);
        EXPECT_GE(crashes, 1u);
        EXPECT_GE(lost, 1u);
        const std::string svg = renderDiagramSvg(record);
        EXPECT_EQ(titledPaths(svg, "crash").size(), crashes);
        EXPECT_EQ(titledPaths(svg, "restart").size(),
                  testing::countKind(record, EventKind::Restarted));
        EXPECT_EQ(titledPaths(svg, "down").size(), downSpans(record).size());
        EXPECT_EQ(titledPaths(svg, "down-lost").size(), lost);
        EXPECT_EQ(countOf(svg, "<g class=\"arrow down-lost "), lost);
        EXPECT_EQ(countOf(svg, " and was lost: "), 0u) << "a loss without its send";
    }
}

// The diagrams as a renderer and a reader see them.
class DownDiagramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/xmllint", "/usr/bin/rsvg-convert", "/usr/bin/python3"}) {
            if (!testing::toolPresent(tool)) GTEST_SKIP() << tool << " missing";
        }
    }

    static void expectWellFormed(const std::filesystem::path& svg) {
        const auto [out, status] =
            testing::runCommand("/usr/bin/xmllint --noout '" + svg.string() + "' 2>&1");
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "");
    }
};

// Well formed, rendered, every text inside the picture and apart from the others, at
// the usual width and the narrowest.
TEST_F(DownDiagramFiles, WellFormedRenderedAndTheirTextsApart) {
    const auto script = testing::writeTempFile("down-texts.py", testing::SvgTextCheckScript);
    std::vector<Told> records = toldRecords();
    records.push_back({"user-down", userDownRecord()});
    records.push_back({"sequencer-down", sequencerDownRecord()});
    for (const auto& [name, record] : records) {
        for (const double width : {1920.0, 800.0}) {
            SCOPED_TRACE(name + " at " + std::to_string(width));
            const auto svg = testing::writeTempFile("down-" + name + ".svg",
                                                    renderDiagramSvg(record, {width, false}));
            const auto png = std::filesystem::path(svg).replace_extension(".png");
            expectWellFormed(svg);
            const auto [rendered, renderStatus] = testing::runCommand(
                "/usr/bin/rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>&1");
            EXPECT_EQ(renderStatus, 0) << rendered;
            const auto [report, status] = testing::runCommand(
                "/usr/bin/python3 '" + script.string() + "' '" + svg.string() + "'");
            EXPECT_EQ(status, 0) << report;
            std::filesystem::remove(svg);
            std::filesystem::remove(png);
        }
    }
    std::filesystem::remove(script);
}

// The page's merged marks draw the crashes as the file does: leaving out the band,
// the crosses or the rings would change thousands of pixels.
TEST_F(DownDiagramFiles, MergedMarksRenderAsTheFileDoes) {
    const RunRecord record = told(ThenSequencerDown, OrderName::Sequencer, false);
    const DiagramLayout layout = layoutDiagram(record);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto file = testing::writeTempFile("down-file.svg", renderDiagramSvg(record));
    const auto page = testing::writeTempFile(
        "down-page.svg",
        declaration + renderDiagramSvgElement(record, layout, MarkElements::MergedByLook) + "\n");
    const testing::PixelDifference difference = testing::renderedDifference(file, page);
    EXPECT_GE(difference.differ, 0) << difference.said;
    EXPECT_LT(difference.differ, difference.total / 2000) << difference.said;
    for (const auto& path : {file, page}) std::filesystem::remove(path);
}

// The table of messages tells what the crash lines did to the scenario: a message
// right after one is timed from it, and one due while its user was down was not
// sent; the word column leaves the longer pauses room.
TEST(DiagramDowns, TheTableTimesAMessageFromTheCrashBeforeItAndNamesWhatWasNotSent) {
    const auto told = tellLesson(
        "seed 1\n0 text A\n0.5 crash u2\n1 u2 text B\n2 crash sequencer\n1 text C\n", {});
    ASSERT_TRUE(std::holds_alternative<RunRecord>(told)) << std::get<std::string>(told);
    const std::string svg = renderDiagramSvg(std::get<RunRecord>(told));
    for (const char* cell :
         {">1 after User 2 crashes</text>", ">1 after the sequencer crashes</text>",
          ">No. 2 was not sent (User 2 was down when it was due).</text>"}) {
        EXPECT_EQ(countOf(svg, cell), 1u) << cell;
    }
    // A restart times what follows it too; without crash lines the pause is a number.
    const auto restarted =
        tellLesson("seed 1\n0 text A\n1 crash u1\n1 restart u1\n0.25 text B\n", {});
    ASSERT_TRUE(std::holds_alternative<RunRecord>(restarted));
    EXPECT_EQ(countOf(renderDiagramSvg(std::get<RunRecord>(restarted)),
                      ">0.25 after User 1 restarts</text>"),
              1u);
    const auto plain = tellLesson("seed 1\n0 text A\n0.25 text B\n", {});
    ASSERT_TRUE(std::holds_alternative<RunRecord>(plain));
    EXPECT_EQ(countOf(renderDiagramSvg(std::get<RunRecord>(plain)), ">0.25</text>"), 1u);
}

}  // namespace
}  // namespace qvaro
