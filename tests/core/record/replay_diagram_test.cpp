#include "core/record/replay_diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/record/diagram_legend.h"
#include "record_fixture.h"
#include "svg_tools.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The page's picture keeps the diagram's linear time (the cursor and the clips
// follow the axis), with the lanes closer together the more there are.
TEST(PageDiagram, KeepsLinearTimeAndFitsTheLanesUnderTheirOwnHeight) {
    for (const int users : {1, 3, 9}) {
        const RunRecord record = holdBackRecord({3, 1, 2}, users);
        const DiagramLayout page = pageDiagramLayout(record);
        ASSERT_EQ(page.eventX.size(), record.events.size());
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const double seconds =
                static_cast<double>(record.events[i].instant - page.origin) / 1e9;
            EXPECT_NEAR(page.eventX[i], page.plotLeft + seconds * page.pixelsPerSecond, 1e-6);
        }
        EXPECT_TRUE(page.lanesOnly);
        EXPECT_LT(page.height, layoutDiagram(record).height) << users << " users";
        ASSERT_EQ(page.laneY.size(), static_cast<std::size_t>(users + 2));
        for (std::size_t t = 1; t < page.laneY.size(); ++t) {
            const double gap = page.laneY[t] - page.laneY[t - 1];
            EXPECT_GE(gap, 36.0) << users << " users, lane " << t;
            EXPECT_LE(gap, 64.0) << users << " users, lane " << t;
        }
    }
}

// The lanes and the axis, and over them the marks in a layer the page clips; no
// title, legend or table (the page has its own); each drawing well-formed.
TEST(PageDiagram, IsTheLanesWithTheMarksInALayerOfTheirOwn) {
    const RunRecord record = holdBackRecord({{2, 1}, {1, 2}});
    const DiagramLayout layout = pageDiagramLayout(record);
    const std::string page = renderPageDiagram(record, layout);
    const std::size_t marks = page.find("<div id=\"qv-marks\" class=\"reveal\"><svg");
    const std::size_t labels = page.find("<div id=\"qv-labels\" class=\"reveal\"><svg");
    ASSERT_NE(marks, std::string::npos);
    ASSERT_NE(labels, std::string::npos);
    const std::string lanes = page.substr(0, marks);
    const std::string layer = page.substr(marks, labels - marks);
    EXPECT_EQ(countOf(lanes, "class=\"lane\""), layout.laneY.size());
    EXPECT_EQ(lanes.find("class=\"arrival\""), std::string::npos);
    EXPECT_NE(layer.find("class=\"arrival\""), std::string::npos);
    // Every label names the x of its mark, from which on the page shows it.
    EXPECT_EQ(countOf(layer, "<text"), layout.labels.size());
    EXPECT_EQ(countOf(layer, " data-x=\""), layout.labels.size());
    for (const DiagramLabel& label : layout.labels) {
        EXPECT_NE(std::find(layout.eventX.begin(), layout.eventX.end(), label.markX),
                  layout.eventX.end())
            << label.text;
    }
    for (const char* part : {"class=\"heading\"", "class=\"legend\"", "class=\"messages\""}) {
        EXPECT_EQ(page.find(part), std::string::npos) << part;
    }
    // Every layer as large as the lanes' picture, so that one scale fits them all.
    const std::string size = "width=\"" + std::to_string(static_cast<int>(layout.width)) +
                             "\" height=\"" + std::to_string(static_cast<int>(layout.height)) +
                             "\"";
    EXPECT_EQ(countOf(page, size), 3u);

    if (!testing::toolPresent("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) is missing";
    for (const std::string& svg :
         {lanes,
          layer.substr(layer.find("<svg"), layer.rfind("</svg>") + 6 - layer.find("<svg"))}) {
        const auto path = testing::writeTempFile("page.svg", svg);
        EXPECT_EQ(testing::runCommand("/usr/bin/xmllint --noout " + path.string() + " 2>&1").second,
                  0)
            << svg.substr(0, 200);
        std::filesystem::remove(path);
    }
}

// The legend has one entry for every kind of mark the picture holds, in the
// diagram's words, each its own drawing so that the list wraps with the page.
TEST(PageDiagram, LegendNamesTheMarksOfThePicture) {
    RunRecord record = holdBackRecord({{2, 1}});
    const auto entries = [](const RunRecord& run) {
        const DiagramLayout layout = pageDiagramLayout(run);
        const std::string legend = renderPageLegend(run, layout);
        const auto kinds = legendKinds(run, layout);
        EXPECT_EQ(countOf(legend, "<li><svg"), kinds.size());
        for (const auto kind : kinds) {
            EXPECT_NE(legend.find(">" + std::string(legendText(kind)) + "<"), std::string::npos)
                << legendText(kind);
        }
        return legend;
    };
    const std::string plain = entries(record);
    EXPECT_EQ(plain.find(">resend request<"), std::string::npos);

    RunEvent asked = record.events.back();
    asked.kind = EventKind::ResendRequested;
    RunEvent took = asked;
    took.task = SequencerTask;
    took.kind = EventKind::ResendRequestReceived;
    record.events.insert(record.events.end(), {asked, took});
    EXPECT_NE(entries(record).find(">resend request<"), std::string::npos);
}

}  // namespace
}  // namespace qvaro
