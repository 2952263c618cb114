/*
 * Checks the HTML replay page from its smallest parts up to the finished page. First come the
 * parts the page is built from: JSON string escaping, SHA-256, Base64, slot filling and the
 * embedded script, frame and style sources. Then scripted run records are rendered whole, and the
 * tests search the resulting text for exact fragments and counts, so a change in spacing or key
 * order of the output shows up here. The same record is often rendered with words that look like
 * markup, to see that they reach the page only as escaped data. Single-order pages, pages
 * comparing several orders and an empty record are all covered.
 */
#include "core/record/replay_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/record/diagram_svg.h"
#include "core/record/order_story.h"
#include "core/record/replay_json.h"
#include "core/record/replay_page_sources.h"
#include "core/record/sha256.h"
#include "core/record/story_record.h"

namespace qvaro {
namespace {

// One input and its exact output. The name becomes part of the test's name, so it must be unique
// and made of letters and digits; bytes is a std::string so that a case can hold a NUL or
// malformed UTF-8.
struct JsonCase {
    std::string name;
    std::string bytes;
    std::string json;
};

class JsonStringOfWord : public testing::TestWithParam<JsonCase> {};

// An HTML parser looks for the end of a script element without regard to JSON quotes, so escaping
// the quotes alone would not do: the angle brackets must be gone from the output of each case,
// whatever its input.
TEST_P(JsonStringOfWord, IsSafeInsideAScriptElement) {
    std::string out;
    appendJsonString(out, GetParam().bytes);
    EXPECT_EQ(out, GetParam().json);
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_EQ(out.find('>'), std::string::npos);
}

// U+FFFD in UTF-8. Malformed input yields one per byte, so the three bytes ED A0 80 yield three,
// while a well-formed control character yields one for the whole character: 7F and C2 85 are three
// bytes but give two.
const std::string Replacement = "\xEF\xBF\xBD";

// Take care when editing the literals: a \x escape swallows every hex digit after it, which is why
// a "z" and not a "b" follows \xA8. The NUL case passes the length 5, since a plain literal would
// end at the NUL. Tab and newline are expected as replacements too, not as \t and \n.
INSTANTIATE_TEST_SUITE_P(
    Words, JsonStringOfWord,
    testing::Values(
        JsonCase{"Plain", "cat", "\"cat\""},
        JsonCase{"ScriptEnd", "</script>", "\"\\u003c/script\\u003e\""},
        JsonCase{"CommentStart", "<!--", "\"\\u003c!--\""},
        JsonCase{"ImageHandler", "<img src=x onerror=alert(1)>",
                 "\"\\u003cimg src=x onerror=alert(1)\\u003e\""},
        JsonCase{"QuoteAndBackslash", "\"\\", "\"\\\"\\\\\""},
        JsonCase{"Ampersand", "&amp;", "\"\\u0026amp;\""},
        JsonCase{"LineAndParagraphSeparators", "a\xE2\x80\xA8z\xE2\x80\xA9",
                 "\"a\\u2028z\\u2029\""},
        JsonCase{"ValidMultibyte", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
                 "\"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        JsonCase{"InvalidBytes", "a\xFF\xFE", "\"a" + Replacement + Replacement + "\""},
        JsonCase{"TruncatedSequence", "\xE2\x82", "\"" + Replacement + Replacement + "\""},
        JsonCase{"Surrogate", "\xED\xA0\x80",
                 "\"" + Replacement + Replacement + Replacement + "\""},
        JsonCase{"Overlong", "\xC0\xAF", "\"" + Replacement + Replacement + "\""},
        JsonCase{"EscapeSequence", "\x1B[31mred", "\"" + Replacement + "[31mred\""},
        JsonCase{"NulTabNewline", std::string("a\0b\t\n", 5),
                 "\"a" + Replacement + "b" + Replacement + Replacement + "\""},
        JsonCase{"DeleteAndC1", "\x7F\xC2\x85", "\"" + Replacement + Replacement + "\""}),
    [](const testing::TestParamInfo<JsonCase>& param) { return param.param.name; });

TEST(Sha256, MatchesPublishedDigests) {
    // Writes the high half of each byte first, so 0xE3 becomes "e3", the usual way a digest is
    // printed.
    const auto hex = [](std::string_view text) {
        const auto digest = sha256(text);
        std::string out;
        for (const auto byte : digest) {
            out += "0123456789abcdef"[byte >> 4];
            out += "0123456789abcdef"[byte & 15];
        }
        return out;
    };
    // With no input the hash still runs over one block, made of padding alone.
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Several blocks in a row: 1000 bytes are 15 blocks of 64 and 40 bytes over, and those 40 with
    // the marker byte and the 8-byte length still fit the sixteenth.
    EXPECT_EQ(hex(std::string(1000, 'a')),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

// Three bytes make four characters; one byte left over gives two and "==", two left over give
// three and "=".
TEST(Base64, PadsTheLastGroup) {
    const auto encode = [](std::string_view text) {
        return base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg==");
    EXPECT_EQ(encode("fo"), "Zm8=");
    EXPECT_EQ(encode("foo"), "Zm9v");
    // Bytes above 7F, to catch sign extension, and the standard alphabet's slash: FF FE FD splits
    // into the six-bit values 63, 63, 59, 61, which are "/", "/", "7", "9".
    EXPECT_EQ(encode("\xFF\xFE\xFD"), "//79");
}

TEST(PageSlots, AreFilledOnceAndValuesAreNeverSearchedAgain) {
    // The value of x is itself the slot of y. It must come out as it went in, while the real slot
    // y is filled: a filler that ran one replacement after another over the whole text would give
    // "aYbYc".
    EXPECT_EQ(
        fillPageSlots("a<!--qvaro:x-->b<!--qvaro:y-->c", {{"x", "<!--qvaro:y-->"}, {"y", "Y"}}),
        "a<!--qvaro:y-->bYc");
    // A slot without a value vanishes, so no marker stays behind in the page.
    EXPECT_EQ(fillPageSlots("a<!--qvaro:unknown-->b", {{"x", "X"}}), "ab");
    // Without the closing "-->" it is no slot, even though a value of that name exists, and the
    // text stays untouched.
    EXPECT_EQ(fillPageSlots("a<!--qvaro:open", {{"open", "X"}}), "a<!--qvaro:open");
}

// The page's own script and frame: nothing that reaches out, nothing that parses words as HTML.
TEST(PageSources, ReachNoNetworkAndWriteNoMarkup) {
    // This is a plain text search, so a forbidden word in a comment or string of the script fails
    // the test as well.
    const std::string_view script = replayPageScriptSource();
    ASSERT_FALSE(script.empty());
    for (const char* forbidden :
         {"</script", "<!--", "innerHTML", "outerHTML", "insertAdjacentHTML", "document.write",
          "fetch(", "XMLHttpRequest", "WebSocket", "EventSource", "sendBeacon", "import(", "eval(",
          "new Function", ".src"}) {
        EXPECT_EQ(script.find(forbidden), std::string_view::npos) << forbidden;
    }
    const std::string_view frame = replayPageHtmlSource();
    for (const char* forbidden : {" src=", "<link", "@import", "url(", "http://", "https://"}) {
        EXPECT_EQ(frame.find(forbidden), std::string_view::npos) << forbidden;
        EXPECT_EQ(replayPageStyleSource().find(forbidden), std::string_view::npos) << forbidden;
    }
}

RunRecord hostileRecord() {
    const std::vector<ScenarioRow> rows = {
        {"text", "</script><script>window.qvaroPwned=1</script>", 0},
        {"image", "<img src=x onerror=alert(1)>", 0},
        {"video", "<!--", 0},
        {"text", "\"\xE2\x80\xA8\xFF\x1B[31m&amp;", 0},
    };
    // The only user gets the copies backwards: 4, 3 and 2 are held back until 1 comes. The words
    // thus pass through held-back events and displays from the buffer as well as direct displays.
    return test::recordFromArrivalOrders(rows, {{4, 3, 2, 1}});
}

// Steps on by one character after each hit, so overlapping hits count: "aa" is found twice in
// "aaa". Searching "<script" does not count closing tags, because of their slash.
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(ReplayPage, HostileWordsNeverBecomeMarkup) {
    const std::string page = renderReplayPage(hostileRecord());
    // The data and the script are the only two elements that end a script.
    EXPECT_EQ(count(page, "</script"), 2u);
    EXPECT_EQ(count(page, "<script"), 2u);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_EQ(page.find("\xE2\x80\xA8"), std::string::npos);

    // Cuts the data out as a browser would, from the opening tag to the first closing tag. A word
    // that ended the element early would leave the data short and fail the last check.
    const std::string open = "<script type=\"application/json\" id=\"qv-data\">";
    const std::size_t begin = page.find(open);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = page.find("</script>", begin);
    const std::string data = page.substr(begin + open.size(), end - begin - open.size());
    EXPECT_EQ(data.find('<'), std::string::npos);
    // Shows that the first word is there in escaped form; without this, the searches above would
    // also pass if the words were simply dropped.
    EXPECT_NE(data.find("\\u003c/script\\u003e\\u003cscript\\u003ewindow.qvaroPwned=1"),
              std::string::npos);
}

TEST(ReplayPage, PolicyAllowsExactlyItsOwnScript) {
    const std::string page = renderReplayPage(hostileRecord());
    EXPECT_EQ(page.find("<!--qvaro:"), std::string::npos);
    // HTML parsing turns carriage returns into line feeds before the script is hashed, so one in
    // the page could make the browser's digest differ from the one in the policy.
    EXPECT_EQ(page.find('\r'), std::string::npos);

    // The data element's tag has attributes, so the bare tag matches the page's code alone.
    const std::string open = "<script>";
    const std::size_t begin = page.rfind(open);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = page.find("</script>", begin);
    const std::string script = page.substr(begin + open.size(), end - begin - open.size());
    // The browser hashes all the text between the tags, line breaks included, so the slice must be
    // exact to the byte. The policy wants Base64 of the raw digest bytes, not of their hex form.
    const auto digest = sha256(script);
    const std::string source = "script-src 'sha256-" + base64(digest.data(), digest.size()) + "'";
    EXPECT_NE(page.find(source), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(RecordJson, KeepsNumbersExactAndGivesEveryEventItsPlace) {
    RunRecord record =
        test::recordFromArrivalOrders({{"text", "a", 0}, {"video", "b", 0}}, {{2, 1}, {1, 2}});
    // JavaScript numbers are exact only up to 2 to the 53rd, so the largest 64-bit seed has to
    // travel as a string.
    record.info.seed = std::numeric_limits<std::uint64_t>::max();
    // JSON has no NaN; null stands in its place.
    record.info.speed = std::nan("");
    const DiagramLayout layout = layoutDiagram(record);
    const std::string json = replayRecordJson(record, layout);
    EXPECT_NE(json.find("\"seed\":\"18446744073709551615\""), std::string::npos);
    EXPECT_NE(json.find("\"speed\":null"), std::string::npos);
    EXPECT_NE(json.find("\"loss\":null"), std::string::npos);
    // One array per event, each kind once in the table the events point into.
    const std::size_t events = json.find("\"events\":[");
    ASSERT_NE(events, std::string::npos);
    // Each event opens a line of its own with "[". The search runs to the end of the JSON, so
    // nothing after the events may start a line that way, or the count is off.
    EXPECT_EQ(count(json.substr(events), "\n["), record.events.size());
    EXPECT_EQ(count(json, "\"received and held back\""), 1u);
    EXPECT_NE(json.find("\"kinds\":[\"hand-over\",\"sequenced\",\"copy sent\","),
              std::string::npos);

    // Type and word stand in an event only where they are not its message's (the
    // step sentences that follow name the word as often as they need).
    const std::size_t states = json.find("\"states\":");
    ASSERT_NE(states, std::string::npos);
    EXPECT_EQ(count(json.substr(0, states), "\"b\""), 1u);
    // User 1 takes 2 before 1, so this is its copy of message 2, the video.
    auto held = std::find_if(record.events.begin(), record.events.end(),
                             [](const RunEvent& e) { return e.kind == EventKind::HeldBack; });
    ASSERT_NE(held, record.events.end());
    // Only the event's word changes, its message keeps "b". The event must then spell out its type
    // as well as its word, as its last two fields.
    held->word = "</b>";
    EXPECT_EQ(count(replayRecordJson(record, layout), ",\"video\",\"\\u003c/b\\u003e\"]"), 1u);

    record.info.seed.reset();
    record.info.speed = 2.5;
    const std::string second = replayRecordJson(record, layout);
    EXPECT_NE(second.find("\"seed\":null,\"speed\":2.5,"), std::string::npos);
}

TEST(ReplayPage, OfAnEmptyRecordIsStillWhole) {
    const std::string page = renderReplayPage(RunRecord{});
    // "</html>\n" is 8 characters long, so this also proves that nothing follows it.
    EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
    EXPECT_NE(page.find("\"events\":[]"), std::string::npos);
}

// The page of runs under the orders without a sequencer: their events' kinds
// and their messages' senders and replies reach the page's data, and a hostile
// word stays data whatever the order.
class OrderPage : public testing::TestWithParam<const char*> {};

// Every kind of event has its name in the table the events point into, the last
// kinds included: an event past the table's end would reach the page without one.
TEST_P(OrderPage, DataNamesEveryKindItsEventsUse) {
    const RunRecord record = test::questionAnswerStory(GetParam());
    const std::string json = replayRecordJson(record, layoutDiagram(record));
    const std::size_t kinds = json.find("\"kinds\":[");
    ASSERT_NE(kinds, std::string::npos);
    const std::string table = json.substr(kinds, json.find(']', kinds) - kinds);
    std::string expected = "\"kinds\":[";
    // Events refer to a kind by its place in the table, so the names must stand in the order of
    // the enum. A kind added after LastEventKind is missing here until that constant moves; the
    // loop over the events below catches a record that uses one.
    for (int k = 0; k <= static_cast<int>(LastEventKind); ++k) {
        expected +=
            std::string(k > 0 ? "," : "") + "\"" + eventKindName(static_cast<EventKind>(k)) + "\"";
    }
    EXPECT_EQ(table, expected);
    for (const RunEvent& event : record.events) {
        EXPECT_LE(static_cast<int>(event.kind), static_cast<int>(LastEventKind));
    }
}

// The order, who sent each message, which it answers and what its pause runs from
// are in the data; Main's plain message carries none of them.
TEST_P(OrderPage, DataNamesTheOrderTheSendersAndTheReplies) {
    const RunRecord record = test::questionAnswerStory(GetParam());
    const std::string json = replayRecordJson(record, layoutDiagram(record));
    // Searching backwards from position 0 can match only there, which makes this a test of the
    // beginning.
    EXPECT_EQ(json.rfind("{\"order\":\"" + std::string(GetParam()) + "\",\"users\":3,", 0), 0u);
    // The brace right after the pause is what shows that no sender or reply follows.
    EXPECT_NE(json.find("{\"type\":\"text\",\"word\":\"Question?\",\"pause\":0}"),
              std::string::npos);
    // The reply's pause runs from its sender's display, in the diagram table's words.
    EXPECT_NE(json.find("{\"type\":\"text\",\"word\":\"Yes\",\"pause\":1000000000,\"sender\":1,"
                        "\"replyTo\":1,\"pauseFrom\":\"after User 1 displays message 1\"}"),
              std::string::npos);
}

// The title names the order in force; a word that ends the script or opens a
// tag is still only data.
TEST_P(OrderPage, NamesTheOrderAndKeepsAHostileAnswerAsData) {
    const std::string page =
        renderReplayPage(test::questionAnswerStory(GetParam(), "</script><img src=x onerror=1>"));
    EXPECT_NE(page.find("<title>Q-VARO replay: 2 messages, 3 users, order " +
                        std::string(GetParam()) + "</title>"),
              std::string::npos);
    EXPECT_EQ(count(page, "<script"), 2u);
    EXPECT_EQ(count(page, "</script"), 2u);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cimg src=x onerror=1\\u003e"),
              std::string::npos);
}

// Each value is both the order handed to the story and the text expected in data and title, so it
// must be spelled as the page spells it.
INSTANTIATE_TEST_SUITE_P(Orders, OrderPage, testing::Values("none", "fifo", "causal", "agreed"));

// A run with options names its order, the sequencer too.
TEST(SequencerPage, NamesItsOrderInTheTitle) {
    // Only the order field is changed, the events stay those of the run under "none": the title is
    // taken from the record's info.
    RunRecord record = test::questionAnswerStory("none");
    record.info.order = OrderName::Sequencer;
    EXPECT_NE(renderReplayPage(record).find(
                  "<title>Q-VARO replay: 2 messages, 3 users, order sequencer</title>"),
              std::string::npos);
}

// The page of several orders: each order's data once, the first order's pictures
// in the page and the others' in templates; the script and style once; a hostile
// word stays data in every order.
TEST(ComparePage, HoldsEveryOrderOnceWithOneScriptAndStyle) {
    const std::string word = "</script><img src=x onerror=1>";
    std::vector<ComparedRun> runs;
    for (const char* order : {"none", "causal", "agreed"})
        runs.push_back({order, test::questionAnswerStory(order, word)});
    const std::string page = renderComparePage(runs);
    EXPECT_NE(page.find("<title>Q-VARO replay: 2 messages, 3 users, orders none, causal, "
                        "agreed</title>"),
              std::string::npos);
    EXPECT_NE(page.find("id=\"qv-data\">{\"orders\":[\n{\"order\":\"none\","), std::string::npos);
    EXPECT_EQ(count(page, "{\"order\":\"causal\","), 1u);
    EXPECT_EQ(count(page, "{\"order\":\"agreed\","), 1u);
    EXPECT_EQ(count(page, "<template id=\"qv-pictures-"), 2u);
    EXPECT_NE(page.find("<template id=\"qv-pictures-2\">"), std::string::npos);
    // One picture in the page and one in each of the two templates. The repeated id does not clash
    // while a template's content stays outside the document.
    EXPECT_EQ(count(page, "id=\"qvaro-diagram\""), 3u);
    EXPECT_EQ(count(page, "<style>"), 1u);
    EXPECT_EQ(count(page, "<script"), 2u);
    EXPECT_EQ(count(page, "</script"), 2u);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // Once per order: the word stands with its message, and the events do not repeat it under that
    // key.
    EXPECT_EQ(count(page, "\"word\":\"\\u003c/script\\u003e\\u003cimg src=x onerror=1\\u003e\""),
              3u);
}

// Even a single run is wrapped in the "orders" list, unlike the data of a plain replay page, which
// starts with the order itself.
TEST(ComparePage, OfOneOrderIsStillAPageWithItsSwitch) {
    const std::string page = renderComparePage({{"fifo", test::questionAnswerStory("fifo")}});
    EXPECT_NE(page.find("{\"orders\":[\n{\"order\":\"fifo\","), std::string::npos);
    EXPECT_EQ(page.find("<template"), std::string::npos);
    EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
}

// The story helper itself: the held-back copies of the order 2,4,1,3.
TEST(StoryRecord, HoldsBackWhatArrivesEarly) {
    const RunRecord record = test::recordFromArrivalOrders(
        {{"text", "a", 0}, {"text", "b", 0}, {"text", "c", 0}, {"text", "d", 0}}, {{2, 4, 1, 3}});
    std::vector<EventKind> userKinds;
    std::vector<std::uint64_t> userSeqs;
    for (const RunEvent& event : record.events) {
        if (event.task != userTask(1)) continue;
        userKinds.push_back(event.kind);
        userSeqs.push_back(event.seq);
    }
    // Copies 2 and 4 are held; 1 is displayed and frees 2, but 4 must wait for 3, which then frees
    // it. A held copy appears twice, once on arrival and once on display, so four copies make six
    // events.
    EXPECT_EQ(userSeqs, (std::vector<std::uint64_t>{2, 4, 1, 2, 3, 4}));
    EXPECT_EQ(userKinds,
              (std::vector<EventKind>{EventKind::HeldBack, EventKind::HeldBack,
                                      EventKind::Displayed, EventKind::DisplayedFromBuffer,
                                      EventKind::Displayed, EventKind::DisplayedFromBuffer}));
    // The second argument is a number of events, so the full size gives the state after the last
    // one; User 1 stands at index 0.
    const auto end = test::usersAfter(record, record.events.size());
    EXPECT_EQ(end[0].displayed, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(end[0].buffer.empty());
}

}  // namespace
}  // namespace qvaro
