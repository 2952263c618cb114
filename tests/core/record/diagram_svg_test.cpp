#include "core/record/diagram_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "core/lesson/lesson_story.h"
#include "core/record/diagram_geometry.h"
#include "core/record/diagram_legend.h"
#include "core/record/order_story.h"
#include "core/story/comparison_runs.h"
#include "record_fixture.h"
#include "svg_tools.h"

namespace qvaro {
namespace {

using testing::countKind;
using testing::holdBackRecord;

std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

struct OrderCase {
    const char* name;
    std::vector<std::vector<int>> orders;
};

class DiagramOrders : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DiagramOrders, OneLanePerTaskOneArrowPerMessageAndCopyOneBarPerHeldCopy) {
    const RunRecord record = holdBackRecord(GetParam().orders);
    const std::string svg = renderDiagramSvg(record);
    const std::size_t users = GetParam().orders.size();
    const std::size_t messages = record.info.messages.size();
    EXPECT_EQ(countOf(svg, "class=\"lane\""), users + 2);
    EXPECT_EQ(countOf(svg, "class=\"arrow handover "), messages);
    EXPECT_EQ(countOf(svg, "class=\"arrow copy "), messages * users);
    EXPECT_EQ(countOf(svg, "class=\"holdback\""), countKind(record, EventKind::HeldBack));
    EXPECT_EQ(countOf(svg, "class=\"arrival\""), messages * users);
    EXPECT_EQ(countOf(svg, "class=\"display\""), messages * users);
    EXPECT_EQ(countOf(svg, "class=\"number display-number\""), messages * users);
    EXPECT_EQ(countOf(svg, "class=\"message-row\""), messages);
    // Every type is told apart by its own class, colour and dashes.
    for (const char* type : {"text", "image", "video"}) {
        EXPECT_GT(countOf(svg, std::string("class=\"arrow copy ") + type + "\""), 0u) << type;
    }
    // Display marks read left to right in each user's display order; displays at one
    // instant share x and stack down the lane.
    const DiagramLayout layout = layoutDiagram(record);
    for (std::size_t u = 1; u <= users; ++u) {
        double lastX = -1, lastY = -1;
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const RunEvent& e = record.events[i];
            if (e.task != userTask(static_cast<int>(u))) continue;
            if (e.kind != EventKind::Displayed && e.kind != EventKind::DisplayedFromBuffer)
                continue;
            EXPECT_GE(layout.eventX[i], lastX) << "user " << u << " seq " << e.seq;
            if (layout.eventX[i] == lastX) {
                EXPECT_GT(layout.eventY[i], lastY) << e.seq;
            }
            lastX = layout.eventX[i];
            lastY = layout.eventY[i];
        }
    }
}

// No more than three marks at one instant on a lane: each is drawn on its own.
INSTANTIATE_TEST_SUITE_P(
    HoldBack, DiagramOrders,
    ::testing::Values(OrderCase{"InOrder", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
                      OrderCase{"Reversed", {{3, 2, 1}, {3, 2, 1}, {3, 2, 1}}},
                      OrderCase{"TwoFourOneThree", {{2, 4, 1, 3}, {2, 4, 1, 3}, {2, 4, 1, 3}}},
                      OrderCase{"Mixed", {{1, 2, 3, 4}, {4, 3, 1, 2}, {2, 4, 1, 3}}}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return param.param.name; });

// One second is as wide everywhere: x is the instant at the layout's scale, the same
// instant the same x, and two runs of one duration at one scale.
TEST(DiagramLayout, TimeIsLinear) {
    const RunRecord record = holdBackRecord({{2, 4, 1, 3}, {1, 2, 3, 4}, {4, 3, 2, 1}});
    const DiagramLayout layout = layoutDiagram(record);
    ASSERT_EQ(layout.eventX.size(), record.events.size());
    ASSERT_EQ(layout.laneY.size(), 5u);
    EXPECT_EQ(layout.origin, 0);
    EXPECT_NEAR(layout.plotRight - layout.plotLeft,
                layout.pixelsPerSecond * static_cast<double>(record.events.back().instant) / 1e9,
                1e-6);
    for (std::size_t a = 0; a < record.events.size(); ++a) {
        const double seconds = static_cast<double>(record.events[a].instant) / 1e9;
        EXPECT_NEAR(layout.eventX[a], layout.plotLeft + seconds * layout.pixelsPerSecond, 1e-6);
        for (std::size_t b = a + 1; b < record.events.size(); ++b) {
            if (record.events[a].instant == record.events[b].instant) {
                EXPECT_EQ(layout.eventX[a], layout.eventX[b]) << a << " " << b;
            }
        }
    }
    // The hand-over and its sequencing share an instant: a vertical arrow.
    EXPECT_EQ(layout.eventX[0], layout.eventX[1]);
    // Another story of the same length: the same scale, the same x for the same instant.
    const RunRecord other = holdBackRecord({{4, 3, 2, 1}, {1, 2, 3, 4}, {2, 1, 4, 3}});
    ASSERT_EQ(other.events.back().instant, record.events.back().instant);
    const DiagramLayout otherLayout = layoutDiagram(other);
    EXPECT_EQ(otherLayout.pixelsPerSecond, layout.pixelsPerSecond);
    EXPECT_EQ(otherLayout.eventX.back(), layout.eventX.back());
    // The ticks of the axis stand at equal distances.
    const std::vector<AxisTick> ticks = axisTicks(layout);
    ASSERT_GT(ticks.size(), 3u);
    for (std::size_t k = 2; k < ticks.size(); ++k) {
        EXPECT_NEAR(ticks[k].x - ticks[k - 1].x, ticks[1].x - ticks[0].x, 1e-6);
    }
}

// A run that lasts `seconds`: one message, its copy arriving then.
RunRecord runLasting(double seconds) {
    RunRecord record = holdBackRecord({{1}});
    for (RunEvent& e : record.events) {
        if (e.task == userTask(1)) e.instant = static_cast<std::int64_t>(seconds * 1e9);
    }
    return record;
}

// The width rule: the duration spread over the target width (1,920 unless asked),
// never below 30 pixels a second (the picture grows), never above 16,000 pixels
// (the scale shrinks for the whole axis).
TEST(DiagramLayout, TheDurationIsSpreadOverTheTargetWidthWithinItsBounds) {
    const struct {
        double seconds;
        double target;
        double pixelsPerSecond;
        double width;
    } cases[] = {
        {10, 1920, 173, 1920},
        {27, 1920, 1730.0 / 27, 1920},
        {57.5, 1920, 1730.0 / 57.5, 1920},  // thirty pauses of 1.5 s and a video's 14 s
        {10, 1280, 109, 1280},
        {100, 1920, 30, 3190},  // the readable minimum: the picture grows
        {100, 4000, 38.1, 4000},
        {1000, 1920, 15.81, 16000},  // the cap: the scale shrinks
        {0, 1920, 1730, 1920},
    };
    for (const auto& c : cases) {
        const DiagramLayout layout = layoutDiagram(runLasting(c.seconds), {c.target, false});
        EXPECT_NEAR(layout.pixelsPerSecond, c.pixelsPerSecond, 0.01)
            << c.seconds << " " << c.target;
        EXPECT_EQ(layout.width, c.width) << c.seconds << " " << c.target;
        EXPECT_LE(layout.plotRight + 30, layout.width);
    }
}

TEST(DiagramLayout, OneAndTenThousandMessagesStayWithinSixteenThousandPixels) {
    for (std::size_t messages : {std::size_t{1}, std::size_t{10'000}}) {
        const RunRecord record = testing::inOrderRecord(messages, 3);
        const DiagramLayout layout = layoutDiagram(record);
        EXPECT_LE(layout.width, 16000) << messages;
        EXPECT_LE(layout.height, 16000) << messages;
        EXPECT_GE(layout.width, 800) << messages;
        EXPECT_TRUE(std::is_sorted(layout.laneY.begin(), layout.laneY.end()));
        const std::string svg = renderDiagramSvgElement(record, layout);
        if (messages > 200) {
            EXPECT_EQ(countOf(svg, "class=\"message-row\""), 200u);
            EXPECT_NE(svg.find("and 9800 more messages"), std::string::npos);
        }
    }
    // Nine users (the most a run takes) and many more lanes than that still fit.
    RunRecord wide = testing::inOrderRecord(3, 9);
    wide.info.users = 400;
    const DiagramLayout layout = layoutDiagram(wide);
    EXPECT_EQ(layout.laneY.size(), 402u);
    EXPECT_LE(layout.height, 16000);
}

TEST(DiagramSvg, TitleLineNamesTheSizeUsersSeedAndSpeed) {
    RunRecord record = holdBackRecord({{1, 2}, {2, 1}});
    EXPECT_NE(renderDiagramSvg(record).find(">Ordered delivery: 2 messages to 2 users, seed 42<"),
              std::string::npos);
    record.info.seed.reset();
    record.info.speed = 2.5;
    EXPECT_NE(renderDiagramSvg(record).find(">Ordered delivery: 2 messages to 2 users, speed 2.5<"),
              std::string::npos);
}

// The hostile words of a class, one per message.
std::vector<testing::ScriptedMessage> hostileMessages() {
    auto messages = testing::plainMessages(6);
    messages[0].word = "<script>alert(1)</script>";
    messages[1].word = "&amp;";
    messages[2].word = "]]>";
    messages[3].word = "\x1b[31mred";
    messages[4].word = "bad\xFF\xFEutf8";
    messages[5].word = std::string("nul\0here", 8);
    return messages;
}

TEST(DiagramSvg, HostileWordsAreEscapedAndShownAsTyped) {
    const std::string svg =
        renderDiagramSvg(holdBackRecord({{6, 5, 4, 3, 2, 1}}, hostileMessages()));
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("]]>"), std::string::npos);
    EXPECT_EQ(svg.find('\x1b'), std::string::npos);
    EXPECT_EQ(svg.find('\0'), std::string::npos);
    EXPECT_EQ(svg.find('\xFF'), std::string::npos);
    EXPECT_NE(svg.find(">&lt;script&gt;alert(1)&lt;/script&gt;<"), std::string::npos);
    EXPECT_NE(svg.find(">&amp;amp;<"), std::string::npos);
    EXPECT_NE(svg.find(">]]&gt;<"), std::string::npos);
    EXPECT_NE(svg.find(">\xEF\xBF\xBD[31mred<"), std::string::npos);
    EXPECT_NE(svg.find(">bad\xEF\xBF\xBD\xEF\xBF\xBDutf8<"), std::string::npos);
    EXPECT_NE(svg.find(">nul\xEF\xBF\xBDhere<"), std::string::npos);
    // The tooltips carry the word too.
    EXPECT_NE(svg.find("<title>Seq 1, text, &lt;script&gt;"), std::string::npos);
}

TEST(DiagramSvg, LongWordsAreCutInTheTableAndWholeInTheTooltip) {
    auto messages = testing::plainMessages(1);
    messages[0].word = std::string(45, 'x') + "\xC3\xA9";
    const std::string svg = renderDiagramSvg(holdBackRecord({{1}}, messages));
    EXPECT_NE(svg.find(">" + std::string(40, 'x') + "\xE2\x80\xA6<"), std::string::npos);
    EXPECT_NE(svg.find(std::string(45, 'x') + "\xC3\xA9</title>"), std::string::npos);
}

// One message to one user whose copy is lost, asked for and resent.
RunRecord lostAndResentRecord() {
    RunRecord record = holdBackRecord({{1}});
    auto shown = std::find_if(record.events.begin(), record.events.end(),
                              [](const RunEvent& e) { return e.kind == EventKind::Displayed; });
    RunEvent lost = *shown;
    lost.kind = EventKind::CopyLost;
    RunEvent asked = *shown;
    asked.kind = EventKind::ResendRequested;
    RunEvent took = asked;
    took.task = SequencerTask;
    took.kind = EventKind::ResendRequestReceived;
    RunEvent resent = took;
    resent.kind = EventKind::CopyResent;
    resent.attempt = 1;
    shown->attempt = 1;
    shown->instant += testing::Second;
    const RunEvent again = *shown;
    record.events.erase(shown);
    record.events.insert(record.events.end(), {lost, asked, took, resent, again});
    return record;
}

TEST(DiagramSvg, LostCopiesAndRequestsGetTheirOwnMarks) {
    const RunRecord record = lostAndResentRecord();
    const std::string svg = renderDiagramSvg(record);
    EXPECT_EQ(countOf(svg, "class=\"arrow lost text\""), 1u);
    EXPECT_EQ(countOf(svg, "class=\"arrow request\""), 1u);
    EXPECT_EQ(countOf(svg, "class=\"arrow copy resend text\""), 1u);
    EXPECT_EQ(countOf(svg, "class=\"arrow copy "), 1u);
}

// The record of one message to users 1 and 2 whose copy to User 2 is lost, without
// recovery: User 2's lane lies below User 1's.
RunRecord lostOnTheWayRecord() {
    RunRecord record = holdBackRecord({{1}, {1}});
    for (RunEvent& e : record.events) {
        if (e.task == userTask(2) && e.kind == EventKind::Displayed) e.kind = EventKind::CopyLost;
    }
    return record;
}

// A lost copy runs from the sequencer towards its own user's lane and ends in a cross
// just before that lane, at the instant it would have arrived.
TEST(DiagramSvg, ALostCopyEndsInACrossJustBeforeItsUsersLane) {
    for (const bool recovered : {false, true}) {
        const RunRecord record = recovered ? lostAndResentRecord() : lostOnTheWayRecord();
        const DiagramLayout layout = layoutDiagram(record);
        const std::string svg = renderDiagramSvgElement(record, layout);
        const auto lost = std::find_if(record.events.begin(), record.events.end(),
                                       [](const auto& e) { return e.kind == EventKind::CopyLost; });
        ASSERT_NE(lost, record.events.end());
        const auto i = static_cast<std::size_t>(lost - record.events.begin());
        const double laneY = layout.laneY[static_cast<std::size_t>(lost->task)];
        static const std::regex arrow(
            R"re(<g class="arrow lost text"><title>([^<]*)</title><line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"[^>]*/><path class="lost-cross" d="M([-0-9.]+),([-0-9.]+) )re");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(svg, found, arrow)) << svg;
        // From the sequencer at the instant it was sent ...
        EXPECT_NEAR(std::stod(found[3]), layout.laneY[SequencerTask], 0.1);
        // ... to a cross centred just above the addressee's lane, at the lost instant.
        const double crossX = std::stod(found[6]) + 7, crossY = std::stod(found[7]) + 7;
        EXPECT_NEAR(crossX, layout.eventX[i], 0.1);
        EXPECT_NEAR(std::stod(found[4]), crossX, 0.1);
        EXPECT_LT(crossY, laneY);
        EXPECT_GT(crossY, laneY - 16) << "the cross must be just before its lane";
        if (!recovered) {
            // User 1's lane is crossed on the way but the cross is far from it.
            EXPECT_GT(crossY - layout.laneY[static_cast<std::size_t>(userTask(1))], 50);
        }
        const std::string user = "User " + std::to_string(userOfTask(lost->task));
        EXPECT_NE(found[1].str().find(recovered ? "lost; " + user + " will ask again"
                                                : "lost; it will never arrive"),
                  std::string::npos)
            << found[1];
    }
}

// The page's form of the same diagram: each look's marks as one path, one
// subpath per mark, and the numbers of the display marks in one group.
TEST(DiagramSvg, MergedMarksDrawEveryMarkOfTheFileInFewElements) {
    const RunRecord record = holdBackRecord({{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}});
    const DiagramLayout layout = layoutDiagram(record);
    const std::string file = renderDiagramSvgElement(record, layout);
    const std::string page = renderDiagramSvgElement(record, layout, MarkElements::MergedByLook);
    const std::size_t messages = record.info.messages.size();
    // Subpaths of the path with the given class.
    const auto subpaths = [&page](const std::string& className) {
        std::size_t total = 0;
        for (std::size_t at = page.find("<path class=\"" + className + "\"");
             at != std::string::npos; at = page.find("<path class=\"" + className + "\"", at + 1)) {
            const std::size_t d = page.find(" d=\"", at);
            total += countOf(page.substr(d, page.find('"', d + 4) - d), "M");
        }
        return total;
    };
    EXPECT_EQ(subpaths("holdback"), countOf(file, "class=\"holdback\""));
    EXPECT_EQ(subpaths("arrival"), countOf(file, "class=\"arrival\""));
    EXPECT_EQ(subpaths("display"), countOf(file, "class=\"display\""));
    for (const char* kind : {"handover", "copy"}) {
        for (const char* type : {"text", "image", "video"}) {
            const std::string className = std::string("arrow ") + kind + " " + type;
            EXPECT_EQ(subpaths(className), countOf(file, "class=\"" + className + "\""))
                << className;
        }
    }
    EXPECT_EQ(subpaths("arrowheads"), messages * 4);
    EXPECT_EQ(countOf(page, "class=\"number "), countOf(file, "class=\"number "));
    // The frame is the file's; of the marks no element is left but the paths and numbers.
    EXPECT_EQ(countOf(page, "class=\"lane\""), countOf(file, "class=\"lane\""));
    EXPECT_EQ(countOf(page, "class=\"message-row\""), messages);
    EXPECT_EQ(countOf(page, "<title>"), 1 + messages);
    EXPECT_EQ(countOf(page, "<circle"), 1u);  // the legend's
    EXPECT_EQ(countOf(page, "<line"), countOf(file, "<line") - messages * 4);
}

TEST(DiagramSvg, MergedMarksKeepLostCopiesAndRequests) {
    const RunRecord record = lostAndResentRecord();
    const std::string page =
        renderDiagramSvgElement(record, layoutDiagram(record), MarkElements::MergedByLook);
    for (const char* className :
         {"arrow lost text", "lost", "arrow request", "arrow copy resend text"}) {
        EXPECT_EQ(countOf(page, std::string("<path class=\"") + className + "\""), 1u) << className;
    }
    EXPECT_EQ(countOf(page, "<path class=\"arrowheads\""), 2u);  // text and plain
}

// The diagram as a real renderer and checker see it.
class DiagramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::toolPresent("/usr/bin/xmllint"))
            GTEST_SKIP() << "xmllint missing (libxml2-utils)";
        if (!testing::toolPresent("/usr/bin/rsvg-convert"))
            GTEST_SKIP() << "rsvg-convert missing (librsvg2-bin)";
    }

    static void expectWellFormed(const std::filesystem::path& svg) {
        const auto [out, status] =
            testing::runCommand("/usr/bin/xmllint --noout '" + svg.string() + "' 2>&1");
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "");
    }
};

TEST_F(DiagramFiles, WellFormedAndRenderedToAPngOfItsSizeWithInk) {
    if (!testing::toolPresent("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 missing";
    const RunRecord record = holdBackRecord({{1, 2, 3}, {3, 2, 1}, {2, 1, 3}});
    const DiagramLayout layout = layoutDiagram(record);
    const auto svg = testing::writeTempFile("orders.svg", renderDiagramSvg(record));
    const auto png = std::filesystem::path(svg).replace_extension(".png");
    const auto script = testing::writeTempFile("ink.py", testing::PngInkScript);
    expectWellFormed(svg);
    const auto [renderOut, renderStatus] = testing::runCommand(
        "/usr/bin/rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>&1");
    ASSERT_EQ(renderStatus, 0) << renderOut;
    const auto [ink, inkStatus] =
        testing::runCommand("/usr/bin/python3 '" + script.string() + "' '" + png.string() + "'");
    ASSERT_EQ(inkStatus, 0) << ink;
    std::istringstream fields(ink);
    long width = 0, height = 0, inked = 0;
    fields >> width >> height >> inked;
    EXPECT_EQ(width, static_cast<long>(layout.width));
    EXPECT_EQ(height, static_cast<long>(layout.height));
    // Lanes, arrows, text: well over one pixel in a hundred, well under all of them.
    EXPECT_GT(inked, width * height / 100) << ink;
    EXPECT_LT(inked, width * height / 2) << ink;
    for (const auto& path : {svg, png, script}) std::filesystem::remove(path);
}

TEST_F(DiagramFiles, MergedMarksRenderAsTheFileDoes) {
    if (!testing::toolPresent("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 missing";
    const RunRecord record = holdBackRecord({{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}});
    const DiagramLayout layout = layoutDiagram(record);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto file = testing::writeTempFile("file.svg", renderDiagramSvg(record));
    const auto page = testing::writeTempFile(
        "page.svg",
        declaration + renderDiagramSvgElement(record, layout, MarkElements::MergedByLook) + "\n");
    expectWellFormed(page);
    const testing::PixelDifference difference = testing::renderedDifference(file, page);
    // The same picture: where marks overlap, the merged paths may stack them in
    // another order (about 370 pixels here); leaving out the arrowheads or the
    // display bars makes over a thousand more.
    EXPECT_GE(difference.differ, 0) << difference.said;
    EXPECT_LT(difference.differ, difference.total / 2000) << difference.said;
    for (const auto& path : {file, page}) std::filesystem::remove(path);
}

// A user stuck behind a lost copy, with its note at the run's last instant (the
// right edge of the plot), and a user that lost only the last copy.
RunRecord stuckRecord() {
    RunRecord record = holdBackRecord({{1, 2, 3}, {1, 3}, {1, 2}});
    const std::int64_t end = record.events.back().instant;
    for (const int user : {2, 3}) {
        RunEvent stuck;
        stuck.task = userTask(user);
        stuck.kind = EventKind::Stuck;
        stuck.user = user;
        stuck.seq = user == 2 ? 2 : 3;
        stuck.instant = end;
        record.events.push_back(stuck);
    }
    return record;
}

// Five users that take ten copies in reverse: each displays all ten at one instant.
RunRecord crowdedRecord() {
    std::vector<int> reversed;
    for (int k = 10; k >= 1; --k) reversed.push_back(k);
    return holdBackRecord(std::vector<std::vector<int>>(5, reversed));
}

TEST(DiagramSvg, MarksAtOneInstantStackAndMoreThanThreeBecomeOneMarkWithTheirRange) {
    const RunRecord record = crowdedRecord();
    const DiagramLayout layout = layoutDiagram(record);
    const std::string svg = renderDiagramSvgElement(record, layout);
    // Per user: nine single arrivals, then one mark for copy 1 and displays 1 to 10.
    EXPECT_EQ(countOf(svg, "class=\"arrival\""), 5u * 10);
    EXPECT_EQ(countOf(svg, "class=\"display\""), 5u);
    EXPECT_EQ(countOf(svg,
                      ">1\xE2\x80\x93"
                      "10</text>"),
              5u);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& e = record.events[i];
        if (e.kind == EventKind::DisplayedFromBuffer) {
            EXPECT_NE(layout.drawnBy[i], i);
            EXPECT_EQ(layout.eventX[layout.drawnBy[i]], layout.eventX[i]);
        }
    }
    // Three at one instant stand apart, one above another, around the lane.
    const RunRecord three = holdBackRecord({{3, 2, 1}});
    const DiagramLayout stacked = layoutDiagram(three);
    std::vector<double> ys;
    for (std::size_t i = 0; i < three.events.size(); ++i) {
        if (three.events[i].instant == three.events.back().instant &&
            three.events[i].task == userTask(1)) {
            ys.push_back(stacked.eventY[i]);
            EXPECT_EQ(stacked.drawnBy[i], i);
        }
    }
    ASSERT_EQ(ys.size(), 3u);
    const double lane = stacked.laneY[static_cast<std::size_t>(userTask(1))];
    EXPECT_EQ(ys, (std::vector<double>{lane - 16, lane, lane + 16}));
}

TEST(DiagramSvg, TheLegendShowsEveryKindOfMarkThatAppearsAndNoOther) {
    const auto legend = [](const RunRecord& record) {
        const std::string svg = renderDiagramSvg(record);
        std::set<std::string> texts;
        static const std::regex entry(R"re(<g class="legend">.*?>([^<>]+)</text></g>)re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), entry);
             it != std::sregex_iterator(); ++it) {
            texts.insert((*it)[1]);
        }
        return texts;
    };
    using Kind = LegendEntry::Kind;
    const auto named = [](std::initializer_list<Kind> kinds) {
        std::set<std::string> texts;
        for (const Kind kind : kinds) texts.insert(std::string(legendText(kind)));
        return texts;
    };
    EXPECT_EQ(legend(holdBackRecord({{1, 2}})),
              named({Kind::TypeText, Kind::TypeImage, Kind::Arrival, Kind::Display}));
    EXPECT_EQ(legend(holdBackRecord({{2, 1, 3}})),
              named({Kind::TypeText, Kind::TypeImage, Kind::TypeVideo, Kind::Arrival,
                     Kind::HeldBack, Kind::Display}));
    EXPECT_EQ(legend(crowdedRecord()),
              named({Kind::TypeText, Kind::TypeImage, Kind::TypeVideo, Kind::Arrival,
                     Kind::HeldBack, Kind::Display, Kind::Range}));
    // A copy lost, asked for and resent, the last number told, a duplicate ignored.
    RunRecord recovered = lostAndResentRecord();
    RunEvent told;
    told.task = SequencerTask;
    told.kind = EventKind::LastSeqSent;
    told.user = 1;
    told.seq = 1;
    RunEvent heard = told;
    heard.task = userTask(1);
    heard.kind = EventKind::LastSeqReceived;
    RunEvent duplicate = recovered.events.back();
    duplicate.kind = EventKind::DuplicateIgnored;
    recovered.events.insert(recovered.events.end(), {told, heard, duplicate});
    EXPECT_EQ(legend(recovered),
              named({Kind::TypeText, Kind::Arrival, Kind::Duplicate, Kind::Display, Kind::Lost,
                     Kind::Request, Kind::LastNumber}));
}

// Every text of the picture inside it and apart from the others, every arrival
// numbered: at the usual width and at the narrowest, where the legend wraps.
TEST_F(DiagramFiles, TextsStayInsideAndApartAndEveryArrivalIsNumbered) {
    if (!testing::toolPresent("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 missing";
    const auto script = testing::writeTempFile("texts.py", testing::SvgTextCheckScript);
    const std::pair<const char*, RunRecord> records[] = {
        {"mixed", holdBackRecord({{1, 2, 3, 4}, {4, 3, 1, 2}, {2, 4, 1, 3}})},
        {"lost", lostAndResentRecord()},
        {"stuck", stuckRecord()},
        {"crowded", crowdedRecord()},
    };
    for (const auto& [name, record] : records) {
        for (const double width : {1920.0, 800.0}) {
            const DiagramLayout layout = layoutDiagram(record, {width, false});
            EXPECT_EQ(layout.width, width) << name;
            const auto svg = testing::writeTempFile(std::string(name) + ".svg",
                                                    renderDiagramSvg(record, {width, false}));
            expectWellFormed(svg);
            const auto [report, status] = testing::runCommand(
                "/usr/bin/python3 '" + script.string() + "' '" + svg.string() + "'");
            EXPECT_EQ(status, 0) << name << " at " << width << ": " << report;
            std::filesystem::remove(svg);
        }
    }
    // The notes say what the user knows: the gap it waits at, or that it cannot know more.
    const std::string stuck = renderDiagramSvg(stuckRecord());
    EXPECT_NE(stuck.find(">stuck, waiting for 2</text>"), std::string::npos);
    EXPECT_NE(stuck.find(">stuck after 2: waiting for more?</text>"), std::string::npos);
    // At 800 pixels the legend of a lost copy's run takes more than one row.
    const DiagramLayout narrow = layoutDiagram(lostAndResentRecord(), {800, false});
    ASSERT_GE(narrow.legend.size(), 2u);
    EXPECT_GT(narrow.legend.back().y, narrow.legend.front().y);
    std::filesystem::remove(script);
}

TEST_F(DiagramFiles, HostileWordsGiveAWellFormedFileThatRenders) {
    const auto svg = testing::writeTempFile(
        "hostile.svg", renderDiagramSvg(holdBackRecord({{6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}},
                                                       hostileMessages())));
    const auto png = std::filesystem::path(svg).replace_extension(".png");
    expectWellFormed(svg);
    const auto [out, status] = testing::runCommand("/usr/bin/rsvg-convert -o '" + png.string() +
                                                   "' '" + svg.string() + "' 2>&1");
    EXPECT_EQ(status, 0) << out;
    std::filesystem::remove(svg);
    std::filesystem::remove(png);
}

TEST_F(DiagramFiles, TenThousandMessagesAreWellFormed) {
    const auto svg =
        testing::writeTempFile("big.svg", renderDiagramSvg(testing::inOrderRecord(10'000, 3)));
    expectWellFormed(svg);
    std::filesystem::remove(svg);
}

// A question from Main that reaches User 3 late, and User 1's answer, sent one second
// after User 1 displays the question, under every order on one seeded network.
std::vector<ComparedRun> questionAndAnswer() {
    return test::comparedScenario("0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n",
                                  {AllOrders.begin(), AllOrders.end()});
}

struct OrderPicture {
    const char* order;
    const char* title;
    std::size_t handOvers, copies, proposals, finals, ownDisplays;
};

// Every send with a receive is an arrow from its sender's lane: copies straight from
// Main and from User 1 where there is no sequencer, the agreement's proposals and
// finals in their own looks; a sender's display of its own message is ringed, and a
// Sequencer lane the order does without says so.
TEST(DiagramSvg, EveryOrderDrawsItsOwnArrowsAndNamesItself) {
    const OrderPicture expected[] = {
        {"none", "Ordered delivery (none): 2 messages to 3 users, seed 3", 0, 5, 0, 0, 1},
        {"fifo", "Ordered delivery (fifo): 2 messages to 3 users, seed 3", 0, 5, 0, 0, 1},
        {"causal", "Ordered delivery (causal): 2 messages to 3 users, seed 3", 0, 5, 0, 0, 1},
        {"sequencer", "Ordered delivery: 2 messages to 3 users, seed 3", 2, 6, 0, 0, 0},
        {"agreed", "Ordered delivery (agreed): 2 messages to 3 users, seed 3", 0, 5, 5, 5, 0},
    };
    const std::vector<ComparedRun> runs = questionAndAnswer();
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const OrderPicture& want = expected[k];
        ASSERT_EQ(runs[k].order, want.order);
        const std::string svg = renderDiagramSvg(runs[k].record);
        SCOPED_TRACE(want.order);
        EXPECT_NE(svg.find(std::string(">") + want.title + "<"), std::string::npos);
        EXPECT_EQ(countOf(svg, "class=\"arrow handover "), want.handOvers);
        EXPECT_EQ(countOf(svg, "class=\"arrow copy "), want.copies);
        EXPECT_EQ(countOf(svg, "class=\"arrow proposal\""), want.proposals);
        EXPECT_EQ(countOf(svg, "class=\"arrow final\""), want.finals);
        EXPECT_EQ(countOf(svg, "<circle class=\"own\""), want.ownDisplays);
        // The legend explains each look that is drawn, and no other.
        EXPECT_EQ(countOf(svg, ">place proposed</text>"), want.proposals > 0 ? 1u : 0u);
        EXPECT_EQ(countOf(svg, ">place agreed, told</text>"), want.finals > 0 ? 1u : 0u);
        EXPECT_EQ(countOf(svg, ">own message displayed as sent</text>"),
                  want.ownDisplays > 0 ? 1u : 0u);
        const bool sequencer = std::string(want.order) == "sequencer";
        EXPECT_EQ(countOf(svg, "class=\"note unused\""), sequencer ? 0u : 1u);
        // Every user displays both messages.
        EXPECT_EQ(countOf(svg, "class=\"number display-number\""), 6u);
        // The answer's pause runs from User 1's display of the question.
        EXPECT_NE(svg.find(">User 1</text>"), std::string::npos);
        EXPECT_NE(svg.find(">1 after User 1 displays message 1</text>"), std::string::npos);
        const std::string numbered = sequencer ? ", numbered 2 by the sequencer" : "";
        EXPECT_NE(svg.find("<title>Message 2 from User 1" + numbered +
                           ", text, Yes, answering message 1</title>"),
                  std::string::npos);
    }
}

// The texts of the SVG's text elements whose start tag holds `attributes`.
std::vector<std::string> textsWith(const std::string& svg, const std::string& attributes) {
    std::vector<std::string> texts;
    const std::regex text("<text[^>]*" + attributes + "[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        texts.push_back((*it)[1]);
    }
    return texts;
}

// When users send, the sequencer numbers messages as they reach it, so the group chat's
// photo, second in the scenario, comes fourth. The marks carry the sequencer's numbers;
// the table gives each line its number, and Main's hand-over is named by it too.
TEST(DiagramSvg, WhenUsersSendTheTableGivesEachLineTheNumberTheMarksCarry) {
    const RunRecord record = test::groupChatStory();
    EXPECT_EQ(sequenceNumbers(record), (std::vector<std::uint64_t>{0, 1, 4, 3, 2}));

    const std::string svg = renderDiagramSvg(record);
    // No., then Seq, for the four rows.
    const auto numbers = textsWith(svg, "text-anchor=\"end\"");
    const std::vector<std::string> table(std::find(numbers.begin(), numbers.end(), "No."),
                                         numbers.end());
    EXPECT_EQ(table, (std::vector<std::string>{
                         "No.", "Seq", "Pause before (s)", "1", "1", "0", "2", "4", "0.5", "3", "3",
                         "1 after User 2 displays message 1", "4", "2", "4.5"}));
    EXPECT_NE(svg.find("<title>Message 2 from User 3, numbered 4 by the sequencer, image, "
                       "Photo</title>"),
              std::string::npos);
    // Welcome, line 4, is handed over as number 2, the number its display marks carry.
    EXPECT_EQ(textsWith(svg, "handover-number"), std::vector<std::string>{"2"});
    EXPECT_EQ(countOf(svg, "<title>Seq 2, text, Welcome: handed over to the Sequencer"), 1u);
    EXPECT_EQ(countOf(svg, "<title>Seq 4, image, Photo: sent by User 3 to the Sequencer"), 1u);
    EXPECT_EQ(countOf(svg, "Seq 0"), 0u);

    // Main alone sends in scenario order: line and number are one, and one column says so.
    const std::string plain = renderDiagramSvg(testing::inOrderRecord(3, 2));
    EXPECT_EQ(countOf(plain, ">Seq</text>"), 0u);
    EXPECT_EQ(textsWith(plain, "handover-number"), (std::vector<std::string>{"1", "2", "3"}));
}

// Pictures of one comparison on one time scale: a second is as wide in each (the
// longest run's fitted to the target). Side by side in files, each picture is as
// wide as its own run needs, its axis in proportion to its run's length; shown in
// turn in one place (the page), every axis is as long as the longest run's.
TEST(DiagramLayout, PicturesOfOneComparisonShareOneTimeScale) {
    const std::vector<ComparedRun> runs = questionAndAnswer();
    std::vector<const RunRecord*> records;
    double longest = 0;
    for (const ComparedRun& run : runs) {
        records.push_back(&run.record);
        longest = std::max(longest, runSeconds(run.record));
    }
    const DiagramOptions own = sharedTimeScale(records, DiagramOptions{}, false);
    const DiagramOptions same = sharedTimeScale(records, DiagramOptions{}, true);
    const double scale = pixelsPerSecondFor(longest, DiagramOptions{}.targetWidth);
    std::set<double> widths;
    for (const ComparedRun& run : runs) {
        SCOPED_TRACE(run.order);
        const DiagramLayout alone = layoutDiagram(run.record, own);
        EXPECT_DOUBLE_EQ(alone.pixelsPerSecond, scale);
        EXPECT_NEAR(alone.plotRight - alone.plotLeft, runSeconds(run.record) * scale, 1e-6);
        EXPECT_NE(alone.captionLines.front().find(std::to_string(std::lround(scale)) +
                                                  " pixels a second"),
                  std::string::npos);
        widths.insert(alone.width);
        if (runSeconds(run.record) == longest) {
            EXPECT_EQ(alone.width, 1920);
        }

        const DiagramLayout inTurn = layoutDiagram(run.record, same);
        EXPECT_DOUBLE_EQ(inTurn.pixelsPerSecond, scale);
        EXPECT_NEAR(inTurn.plotRight - inTurn.plotLeft, longest * scale, 1e-6);
        // An instant stands at one x in every order's picture.
        for (std::size_t i = 0; i < run.record.events.size(); ++i) {
            EXPECT_DOUBLE_EQ(
                inTurn.eventX[i],
                inTurn.plotLeft + static_cast<double>(run.record.events[i].instant) / 1e9 * scale);
        }
    }
    EXPECT_GT(widths.size(), 1u) << "the orders' runs should differ in length";
}

}  // namespace
}  // namespace qvaro

namespace qvaro {
namespace {

// The sequencer crashes at 3 s with a standby beside it that takes over `how`.
RunRecord standbyRun(const std::string& how) {
    const std::string lesson = "seed 5\nloss 0.3\nstandby " + how +
                               "\n0 text Hello\n0 u1+0 text Lunch?\n3 crash sequencer\n"
                               "40 u2+0 image Photo\n";
    auto told = tellLesson(lesson, LessonTelling{OrderName::Sequencer, 3});
    if (auto* record = std::get_if<RunRecord>(&told)) return std::move(*record);
    ADD_FAILURE() << std::get<std::string>(told);
    return {};
}

// The standby's lane is named so and comes right under the Sequencer's; the users a
// run does not have between its last user and the standby's task get no lane.
TEST(DiagramSvg, TheStandbyHasItsLaneUnderTheSequencerAndNoEmptyLanes) {
    for (const char* how : {"careful", "careless"}) {
        SCOPED_TRACE(how);
        const RunRecord record = standbyRun(how);
        ASSERT_TRUE(std::any_of(record.events.begin(), record.events.end(),
                                [](const RunEvent& e) { return e.task == StandbyTask; }));
        const std::string svg = renderDiagramSvg(record);
        EXPECT_EQ(textsWith(svg, "font-weight=\"bold\" text-anchor=\"end\""),
                  (std::vector<std::string>{"Main", "Sequencer", "Standby", "User 1", "User 2",
                                            "User 3"}));
        EXPECT_EQ(countOf(svg, "class=\"lane\""), 6u);
        EXPECT_EQ(svg.find("User 10"), std::string::npos);
        EXPECT_NE(svg.find("sent by the Standby"), std::string::npos);

        const DiagramLayout layout = layoutDiagram(record);
        const double standby = layout.laneY[StandbyTask];
        EXPECT_GT(standby, layout.laneY[SequencerTask]);
        EXPECT_LT(standby, layout.laneY[userTask(1)]);
        EXPECT_EQ(layout.plotBottom, layout.laneY[userTask(3)]);
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            if (record.events[i].task != StandbyTask) continue;
            EXPECT_LT(std::abs(layout.eventY[i] - standby), diagram::LaneGap / 2) << i;
        }
    }
}

}  // namespace
}  // namespace qvaro
