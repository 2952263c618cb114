#include "record/replay_diagram.h"

#include <gtest/gtest.h>

#include <string>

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

// The page's picture keeps the diagram's time axis (every event at the x the file
// diagram gives it), so the cursor and the clip follow the diagram; only the lanes move.
TEST(PageDiagram, KeepsTheAxisAndFitsTheLanesUnderTheirOwnHeight) {
    for (const int users : {1, 3, 9}) {
        const RunRecord record = holdBackRecord({3, 1, 2}, users);
        const DiagramLayout file = layoutDiagram(record);
        const DiagramLayout page = pageDiagramLayout(record);
        EXPECT_EQ(page.eventX, file.eventX);
        EXPECT_EQ(page.width, file.width);
        EXPECT_EQ(page.plotLeft, file.plotLeft);
        EXPECT_EQ(page.plotRight, file.plotRight);
        ASSERT_EQ(page.laneY.size(), file.laneY.size());
        EXPECT_LT(page.height, file.height) << users << " users";
        EXPECT_GT(page.laneY.front(), 30.0);
        EXPECT_LT(page.plotBottom + 80, page.height);
        for (std::size_t t = 1; t < page.laneY.size(); ++t) {
            EXPECT_GE(page.laneY[t] - page.laneY[t - 1], 36.0) << users << " users, lane " << t;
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
    EXPECT_NE(layer.find("class=\"display-numbers\""), std::string::npos);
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

// The legend names every kind of mark the run has, and only those.
TEST(PageDiagram, LegendNamesTheMarksOfTheRun) {
    RunRecord record = holdBackRecord({{2, 1}});
    const std::string plain = renderPageLegend(record);
    for (const char* name :
         {">text<", ">image<", ">video<", ">arrived<", ">held back<", ">displayed<"}) {
        EXPECT_NE(plain.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(plain.find(">lost<"), std::string::npos);
    EXPECT_EQ(plain.find(">resend request<"), std::string::npos);

    RunEvent lost = record.events.back();
    lost.kind = EventKind::CopyLost;
    RunEvent asked = lost;
    asked.kind = EventKind::ResendRequested;
    RunEvent told = lost;
    told.task = SequencerTask;
    told.kind = EventKind::LastSeqSent;
    record.events.insert(record.events.end(), {lost, asked, told});
    const std::string lossy = renderPageLegend(record);
    for (const char* name : {">lost<", ">resend request<", ">last number<"}) {
        EXPECT_NE(lossy.find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace qvaro
