/*
 * Checks the SVG picture of a run against the record it was drawn from. Records are built from one
 * list of message numbers per user. The markup tests count class attributes and search for texts,
 * and the layout tests compare coordinates from layoutDiagram. The renderer has a file form with
 * one element per mark and a page form with merged paths; the page is measured against the file,
 * by counts and by rendered pixels.
 */
#include "record/diagram_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "record_fixture.h"
#include "svg_tools.h"

namespace qvaro {
namespace {

using testing::countKind;
using testing::holdBackRecord;

// Callers lean on prefixes: a piece ending in a space leaves the rest of the class name open, and
// one ending in a quote pins it down. Overlapping matches count too.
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

// Expected counts follow from the numbers of users and messages, except the hold-back bars, which
// must match the record's HeldBack events. Three users and four messages give 5 lanes, 4 hand-over
// arrows and 12 each of copy arrows, arrivals and displays.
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
    EXPECT_EQ(countOf(svg, "class=\"message-row\""), messages);
    // Every type is told apart by its own class, colour and dashes.
    for (const char* type : {"text", "image", "video"}) {
        EXPECT_GT(countOf(svg, std::string("class=\"arrow copy ") + type + "\""), 0u) << type;
    }
    // Display marks read left to right in each user's display order.
    const DiagramLayout layout = layoutDiagram(record);
    for (std::size_t u = 1; u <= users; ++u) {
        double last = -1;
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const RunEvent& e = record.events[i];
            if (e.task != userTask(static_cast<int>(u))) continue;
            if (e.kind != EventKind::Displayed && e.kind != EventKind::DisplayedFromBuffer)
                continue;
            // Strictly greater, so two displays of one user may not share a position, even at
            // equal instants.
            EXPECT_GT(layout.eventX[i], last) << "user " << u << " seq " << e.seq;
            last = layout.eventX[i];
        }
    }
}

// Each case has at least three messages, because the test wants a copy of each of the three types
// and a message has one type.
INSTANTIATE_TEST_SUITE_P(
    HoldBack, DiagramOrders,
    ::testing::Values(OrderCase{"InOrder", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
                      OrderCase{"Reversed", {{3, 2, 1}, {3, 2, 1}, {3, 2, 1}}},
                      OrderCase{"TwoFourOneThree", {{2, 4, 1, 3}, {2, 4, 1, 3}, {2, 4, 1, 3}}},
                      OrderCase{"Mixed", {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}}}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return param.param.name; });

// Compares each pair of events, not just neighbours, so spreading out equal instants must not push
// an event past one that happened later.
TEST(DiagramLayout, EventXFollowsTheInstantAndSpreadsEqualInstants) {
    const RunRecord record = holdBackRecord({{2, 4, 1, 3}, {1, 2, 3, 4}, {4, 3, 2, 1}});
    const DiagramLayout layout = layoutDiagram(record);
    ASSERT_EQ(layout.eventX.size(), record.events.size());
    ASSERT_EQ(layout.laneY.size(), 5u);
    for (std::size_t a = 0; a < record.events.size(); ++a) {
        EXPECT_GE(layout.eventX[a], layout.plotLeft);
        EXPECT_LE(layout.eventX[a], layout.plotRight);
        for (std::size_t b = 0; b < record.events.size(); ++b) {
            const auto ta = record.events[a].instant;
            const auto tb = record.events[b].instant;
            if (ta < tb) {
                EXPECT_LT(layout.eventX[a], layout.eventX[b]) << a << " " << b;
            }
            // Equal instants (the hand-over, its sequencing and the copies) stand apart.
            if (a < b && ta == tb) {
                EXPECT_GE(std::abs(layout.eventX[a] - layout.eventX[b]), 8.0);
            }
        }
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
            // The table stops at 200 rows and sums up the rest: 10,000 - 200 = 9800.
            EXPECT_EQ(countOf(svg, "class=\"message-row\""), 200u);
            EXPECT_NE(svg.find("and 9800 more messages"), std::string::npos);
        }
    }
    // Nine users (the most a run takes) and many more lanes than that still fit.
    RunRecord wide = testing::inOrderRecord(3, 9);
    // Only the user count is raised; the events are still those of nine users. Two more lanes make
    // 402, which leaves each less than 40 of the 16000 pixels on average.
    wide.info.users = 400;
    const DiagramLayout layout = layoutDiagram(wide);
    EXPECT_EQ(layout.laneY.size(), 402u);
    EXPECT_LE(layout.height, 16000);
}

// The > and < bind each expected text to the whole content of an element, so the first check also
// shows that no speed follows the seed at the fixture's own speed.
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
    // The length is given because a plain C string would end at the NUL and keep only "nul": 3 + 1
    // + 4 = 8.
    messages[5].word = std::string("nul\0here", 8);
    return messages;
}

TEST(DiagramSvg, HostileWordsAreEscapedAndShownAsTyped) {
    const std::string svg =
        renderDiagramSvg(holdBackRecord({{6, 5, 4, 3, 2, 1}}, hostileMessages()));
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("]]>"), std::string::npos);
    // XML 1.0 allows neither this character nor NUL, not even as a character reference, so both
    // must be replaced and cannot just be escaped.
    EXPECT_EQ(svg.find('\x1b'), std::string::npos);
    EXPECT_EQ(svg.find('\0'), std::string::npos);
    EXPECT_EQ(svg.find('\xFF'), std::string::npos);
    EXPECT_NE(svg.find(">&lt;script&gt;alert(1)&lt;/script&gt;<"), std::string::npos);
    // The typed & is itself escaped, so a viewer shows the word as typed and not a lone &.
    EXPECT_NE(svg.find(">&amp;amp;<"), std::string::npos);
    EXPECT_NE(svg.find(">]]&gt;<"), std::string::npos);
    // EF BF BD is U+FFFD, the replacement character. It stands in for the escape character alone,
    // and the rest of the word stays readable.
    EXPECT_NE(svg.find(">\xEF\xBF\xBD[31mred<"), std::string::npos);
    // Two bad bytes give two replacement characters.
    EXPECT_NE(svg.find(">bad\xEF\xBF\xBD\xEF\xBF\xBDutf8<"), std::string::npos);
    EXPECT_NE(svg.find(">nul\xEF\xBF\xBDhere<"), std::string::npos);
    // The tooltips carry the word too.
    EXPECT_NE(svg.find("<title>Seq 1, text, &lt;script&gt;"), std::string::npos);
}

TEST(DiagramSvg, LongWordsAreCutInTheTableAndWholeInTheTooltip) {
    auto messages = testing::plainMessages(1);
    // 45 letters and one two-byte character: 46 characters in 47 bytes, over the 40 the table
    // shows.
    messages[0].word = std::string(45, 'x') + "\xC3\xA9";
    const std::string svg = renderDiagramSvg(holdBackRecord({{1}}, messages));
    // The > and < prove that the cell holds exactly 40 characters and an ellipsis (U+2026).
    EXPECT_NE(svg.find(">" + std::string(40, 'x') + "\xE2\x80\xA6<"), std::string::npos);
    EXPECT_NE(svg.find(std::string(45, 'x') + "\xC3\xA9</title>"), std::string::npos);
}

// One message to one user whose copy is lost, asked for and resent.
RunRecord lostAndResentRecord() {
    RunRecord record = holdBackRecord({{1}});
    // A single message arrives in order, so it is recorded as Displayed and not as
    // DisplayedFromBuffer. This event is the pattern for the others, which copy it and change the
    // task, kind or attempt.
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
    // The resent copy and the display it leads to both get attempt 1; the lost copy keeps the
    // attempt it was copied with.
    resent.attempt = 1;
    shown->attempt = 1;
    // Only the display moves a second later; the loss, the request and the resend keep the old
    // instant and so come before it.
    shown->instant += testing::Second;
    // Copied before the erase, which invalidates shown, and put back after the resend.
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
    // This prefix matches the resend arrow as well, so a total of one means that the lost copy is
    // not drawn a second time as an ordinary arrow.
    EXPECT_EQ(countOf(svg, "class=\"arrow copy "), 1u);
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
        // Adds up the M commands in the d attributes of the paths with exactly this class, as each
        // mark's subpath starts with a move. It expects class to be the first attribute and d to
        // follow it.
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
    // One head for the hand-over and one for each of the three users' copies: 4 messages x 4 = 16,
    // summed over the arrowhead paths.
    EXPECT_EQ(subpaths("arrowheads"), messages * 4);
    const std::size_t numbers = page.find("<g class=\"display-numbers\"");
    ASSERT_NE(numbers, std::string::npos);
    // The group is cut off at the first closing g tag, which is right as long as no group is
    // nested in it.
    EXPECT_EQ(countOf(page.substr(numbers, page.find("</g>", numbers) - numbers), "<text x="),
              countOf(file, "class=\"display\""));
    // The frame is the file's; of the marks no element is left but the paths and numbers.
    EXPECT_EQ(countOf(page, "class=\"lane\""), countOf(file, "class=\"lane\""));
    EXPECT_EQ(countOf(page, "class=\"message-row\""), messages);
    EXPECT_EQ(countOf(page, "<title>"), 1 + messages);
    EXPECT_EQ(countOf(page, "<circle"), 1u);  // the legend's
    // In the file each arrow has a line of its own, 16 here; the page has them in paths, and other
    // lines remain.
    EXPECT_EQ(countOf(page, "<line"), countOf(file, "<line") - messages * 4);
}

TEST(DiagramSvg, MergedMarksKeepLostCopiesAndRequests) {
    const RunRecord record = lostAndResentRecord();
    const std::string page =
        renderDiagramSvgElement(record, layoutDiagram(record), MarkElements::MergedByLook);
    // The lost copy has two marks, its arrow and one of class lost, and both must survive the
    // merging.
    for (const char* className :
         {"arrow lost text", "lost", "arrow request", "arrow copy resend text"}) {
        EXPECT_EQ(countOf(page, std::string("<path class=\"") + className + "\""), 1u) << className;
    }
    EXPECT_EQ(countOf(page, "<path class=\"arrowheads\""), 2u);  // text and plain
}

// The diagram as a real renderer and checker see it.
class DiagramFiles : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. python3 is looked for only in the two
    // tests that run a script, so the others do without it.
    void SetUp() override {
        if (!testing::toolPresent("/usr/bin/xmllint"))
            GTEST_SKIP() << "xmllint missing (libxml2-utils)";
        if (!testing::toolPresent("/usr/bin/rsvg-convert"))
            GTEST_SKIP() << "rsvg-convert missing (librsvg2-bin)";
    }

    static void expectWellFormed(const std::filesystem::path& svg) {
        // --noout keeps xmllint from printing the document, and 2>&1 brings its messages into out,
        // so an empty out also rules out warnings that leave the status at 0.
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

// Pixels of two PNGs of one size that differ by more than a quarter in a channel.
const std::string PngDifferenceScript = testing::PngPixelsPython + R"PY(
w1, h1, bpp, one = pixels(sys.argv[1])
w2, h2, bpp2, two = pixels(sys.argv[2])
if (w1, h1, bpp) != (w2, h2, bpp2):
    print(w1 * h1, w1 * h1)
else:
    differ = sum(1 for k in range(0, len(one), bpp)
                 if max(abs(one[k + j] - two[k + j]) for j in range(bpp)) > 64)
    print(differ, w1 * h1)
)PY";

TEST_F(DiagramFiles, MergedMarksRenderAsTheFileDoes) {
    if (!testing::toolPresent("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 missing";
    const RunRecord record = holdBackRecord({{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}});
    const DiagramLayout layout = layoutDiagram(record);
    // The element form carries no XML declaration, so one is put in front to make it a file like
    // the other.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto file = testing::writeTempFile("file.svg", renderDiagramSvg(record));
    const auto page = testing::writeTempFile(
        "page.svg",
        declaration + renderDiagramSvgElement(record, layout, MarkElements::MergedByLook) + "\n");
    const auto script = testing::writeTempFile("difference.py", PngDifferenceScript);
    expectWellFormed(page);
    std::vector<std::filesystem::path> pngs;
    for (const auto& svg : {file, page}) {
        pngs.push_back(std::filesystem::path(svg).replace_extension(".png"));
        const auto [out, status] = testing::runCommand(
            "/usr/bin/rsvg-convert -o '" + pngs.back().string() + "' '" + svg.string() + "' 2>&1");
        ASSERT_EQ(status, 0) << out;
    }
    const auto [difference, status] =
        testing::runCommand("/usr/bin/python3 '" + script.string() + "' '" + pngs[0].string() +
                            "' '" + pngs[1].string() + "'");
    ASSERT_EQ(status, 0) << difference;
    std::istringstream fields(difference);
    // Empty script output leaves differ at -1, which the check for at least 0 refuses.
    long differ = -1, total = 0;
    fields >> differ >> total;
    // The same picture: where marks overlap, the merged paths may stack them in
    // another order (about 370 pixels here); leaving out the arrowheads or the
    // display bars makes over a thousand more.
    EXPECT_GE(differ, 0) << difference;
    // When the sizes or pixel formats differ, the script reports the whole picture as different,
    // which fails here. Of 1000 x 800 pixels, fewer than 400 may differ.
    EXPECT_LT(differ, total / 2000) << difference;
    for (const auto& path : {file, page, script, pngs[0], pngs[1]}) std::filesystem::remove(path);
}

TEST_F(DiagramFiles, HostileWordsGiveAWellFormedFileThatRenders) {
    const auto svg = testing::writeTempFile(
        "hostile.svg", renderDiagramSvg(holdBackRecord({{6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}},
                                                       hostileMessages())));
    const auto png = std::filesystem::path(svg).replace_extension(".png");
    expectWellFormed(svg);
    const auto [out, status] = testing::runCommand("/usr/bin/rsvg-convert -o '" + png.string() +
                                                   "' '" + svg.string() + "' 2>&1");
    // Expected and not asserted, so that both files are removed even when rendering fails.
    EXPECT_EQ(status, 0) << out;
    std::filesystem::remove(svg);
    std::filesystem::remove(png);
}

TEST_F(DiagramFiles, TenThousandMessagesAreWellFormed) {
    // 10,000 messages to 3 users make 30,000 copies; the file is only parsed here, not rendered.
    const auto svg =
        testing::writeTempFile("big.svg", renderDiagramSvg(testing::inOrderRecord(10'000, 3)));
    expectWellFormed(svg);
    std::filesystem::remove(svg);
}

}  // namespace
}  // namespace qvaro
