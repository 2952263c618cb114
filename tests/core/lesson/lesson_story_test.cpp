/*
 * Tells lesson texts through tellLesson and its JSON and page forms, and checks the record or the
 * fault that comes back. faultOf and recordOf unwrap the two outcomes, one for lessons that must
 * be refused and one for those that must be told. Most tests settle which source wins, the
 * caller's LessonTelling, the lesson's own lines or a default, and which settings an order
 * refuses. One test goes round the lesson reader: it fills a StoryPlan by hand, runs the story
 * engine on it and compares the events one by one.
 */
#include "core/lesson/lesson_story.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/scenario/scenario_file.h"
#include "core/story/comparison_runs.h"
#include "core/story/network.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

// Pauses and timeouts are whole nanoseconds, so half a second is written Second / 2 and stays
// exact.
constexpr std::int64_t Second = 1'000'000'000;
// The shared ending of the faults for a loss, a recover line or a lost copy under another order.
const std::string OnlySequencer = ": losses and recovery are shown with the sequencer only";

// A lesson that is told gives "(told)", so a case that expected a fault fails with a readable
// difference.
std::string faultOf(std::string_view text, LessonTelling telling = {}) {
    auto told = tellLesson(text, telling);
    if (const auto* fault = std::get_if<std::string>(&told)) return *fault;
    return "(told)";
}

// A fault is reported but does not stop the test: the caller goes on with an empty record and must
// check sizes before it indexes.
RunRecord recordOf(std::string_view text, LessonTelling telling = {}) {
    auto told = tellLesson(text, telling);
    if (const auto* fault = std::get_if<std::string>(&told)) {
        ADD_FAILURE() << "not told: " << *fault;
        return {};
    }
    return std::get<RunRecord>(std::move(told));
}

// The story engine told directly, with the plan a lesson's setup should make.
std::vector<RunEvent> storyOf(std::string_view messagesText, const StoryPlan& plan) {
    // Only message lines are read here, since the setup is already in the plan. If they did not
    // parse, std::get would throw and fail the test.
    auto parsed = parseScenario(messagesText, MaxUserCount);
    const auto& scenario = std::get<Scenario>(parsed);
    return computeRunTimeStory(scenario.messages, plan);
}

// The sizes are asserted first so that the loop stays within both lists. A fatal failure here
// leaves only this helper, and the calling test goes on.
void expectSameEvents(const std::vector<RunEvent>& got, const std::vector<RunEvent>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "event " << i;
        EXPECT_EQ(got[i].instant, want[i].instant) << "event " << i;
        EXPECT_EQ(got[i].task, want[i].task) << "event " << i;
    }
}

struct FaultCase {
    const char* what;
    const char* text;
    // Without a value, the lesson's own order line decides, or the default where it has none.
    std::optional<OrderName> order;
    std::string fault;
};

// Each fault starts with the line and column of what is to blame. In "loss 0.2" that is column 6,
// the number and not the word; for resend-after without recover it is the line that is there, not
// the one that is missing.
TEST(LessonStory, FaultsAreTheProgramsOwnLines) {
    const FaultCase cases[] = {
        {"a pause the reader rejects", "seed 1\n0 text A\n1e3 text B\n", std::nullopt,
         "3:1: expected a pause in seconds (like 0, 2 or 2.5)"},
        {"a sender outside the lesson's users", "users 2\n0 text A\n1 u3 text B\n", std::nullopt,
         "3:3: expected a sender from u1 to u2 (the run has 2 users) or main"},
        {"resend-after without recover", "seed 1\nresend-after 5\n0 text A\n", std::nullopt,
         "2:1: expected recover with resend-after: only a user who recovers asks again for a "
         "copy"},
        {"a loss under another order", "loss 0.2\n0 text A\n", OrderName::Fifo,
         "1:6: expected a loss of 0 with order fifo" + OnlySequencer},
        {"recovery under another order", "recover\n0 text A\n", OrderName::Causal,
         "1:1: expected no recover with order causal" + OnlySequencer},
        {"a loss under the lesson's own order", "order agreed\nloss 0.5\n0 text A\n", std::nullopt,
         "2:6: expected a loss of 0 with order agreed" + OnlySequencer},
        {"a lost copy under another order", "0 text A @0,x\n", OrderName::None,
         "1:10: expected no lost copy (x) with order none" + OnlySequencer},
    };
    for (const FaultCase& c : cases) {
        EXPECT_EQ(faultOf(c.text, {c.order, 0}), c.fault) << c.what;
    }
}

TEST(LessonStory, LossesAreToldUnderTheSequencerAndALossOfZeroUnderAnyOrder) {
    const RunRecord lost = recordOf("seed 2\nloss 0.5\nrecover\n0 text A @0,x\n1 text B\n");
    // One half is exact in binary, so plain equality is enough.
    ASSERT_EQ(lost.info.loss, 0.5);
    EXPECT_TRUE(lost.info.recover);
    EXPECT_EQ(lost.info.order, OrderName::Sequencer);
    // A loss of zero loses nothing, so fifo accepts the line that it refuses with 0.2.
    const RunRecord none = recordOf("loss 0\n0 text A\n", {OrderName::Fifo, 0});
    EXPECT_EQ(none.info.order, OrderName::Fifo);
    EXPECT_EQ(none.info.loss, 0.0);
}

// A standby line reaches the record beside the sequencer, and is refused with
// another order told, as the program refuses it.
TEST(LessonStory, AStandbyGoesWithTheSequencerIntoTheRecord) {
    const std::string lesson = "standby careless\n0 text A\n1 crash sequencer\n";
    // The lesson has no order line and none is given, so the default sequencer applies and the
    // standby is accepted.
    EXPECT_EQ(recordOf(lesson).info.standby, StandbyKind::Careless);
    EXPECT_FALSE(recordOf("0 text A\n").info.standby.has_value());
    EXPECT_EQ(faultOf(lesson, {OrderName::Fifo, 0}),
              "1:1: expected no standby with order fifo: a standby takes over from the sequencer "
              "only");

    // A comparison treats a standby differently from a single telling: it is set once for the
    // whole plan, and the fifo run leaves it out instead of refusing it.
    ComparePlan plan{1, 3, {}, {OrderName::Fifo, OrderName::Sequencer}};
    plan.standby = StandbyKind::Careful;
    const auto runs = compareOrders({MessagesQueue{{"A", "text"}}}, plan, RunInfo{});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].record.info.standby.has_value());
    EXPECT_EQ(runs[1].record.info.standby, StandbyKind::Careful);
}

// Three steps of precedence: agreed as given beats the lesson's causal, causal stands when nothing
// is given, and the sequencer is used when neither names an order.
TEST(LessonStory, TheOrderGivenWinsOverTheLessonsOwn) {
    const std::string lesson = "order causal\n0 text A\n0 u1 text B\n";
    EXPECT_EQ(recordOf(lesson, {OrderName::Agreed, 0}).info.order, OrderName::Agreed);
    EXPECT_EQ(recordOf(lesson).info.order, OrderName::Causal);
    EXPECT_EQ(recordOf("0 text A\n").info.order, OrderName::Sequencer);
}

// The seed passed in serves both a missing seed line and "seed random", so a caller can repeat a
// random lesson. A number in the lesson beats it: 9 stays 9 although 5 is passed.
TEST(LessonStory, TheSeedIsTheLessonsOrTheOneForNone) {
    EXPECT_EQ(recordOf("seed 9\n0 text A\n", {std::nullopt, 5}).info.seed, 9u);
    EXPECT_EQ(recordOf("seed random\n0 text A\n", {std::nullopt, 5}).info.seed, 5u);
    EXPECT_EQ(recordOf("0 text A\n").info.seed, 0u);
}

// The setup lines make the plan the story is told with: users, seed, loss,
// recovery and its timeout, and the @ delays kept to the run's users.
TEST(LessonStory, TellsTheStoryItsSetupLinesMake) {
    // The @ lists reach past the run's four users on purpose. The first names six copies, of which
    // the last two must be dropped; the second fixes only a fifth copy, so nothing of it remains.
    const std::string messages = "0 text A @1,x,0,4,3,2\n0.5 image B @,,,,4\n2 u2 video C\n";
    const RunRecord record =
        recordOf("seed 31\nusers 4\nloss 0.25\nrecover\nresend-after 3.5\n" + messages);
    // Written out by hand as the expected result: four entries for the first message and none for
    // the other two, whose delays are left to the seed.
    StoryPlan plan;
    plan.seed = 31;
    plan.users = 4;
    plan.copies = {{{CopyPlan::Kind::Fixed, 1},
                    {CopyPlan::Kind::Lost, 0},
                    {CopyPlan::Kind::Fixed, 0},
                    {CopyPlan::Kind::Fixed, 4}},
                   {},
                   {}};
    plan.loss = 0.25;
    plan.recover = true;
    // The 3.5 of the resend-after line, in whole nanoseconds: 3,500,000,000.
    plan.resendAfter = 3 * Second + Second / 2;
    expectSameEvents(record.events, storyOf(messages, plan));
    ASSERT_EQ(record.info.messages.size(), 3u);
    EXPECT_EQ(record.info.users, 4);
    EXPECT_EQ(record.info.messages[1].pause, Second / 2);
    EXPECT_EQ(record.info.messages[2].sender, 2);
    EXPECT_EQ(record.info.messages[2].type, "video");
}

// CAUSAL must come out in lower case and win over the lesson's fifo, while an empty name leaves
// fifo in place. The lesson has no seed line, so the 7 passed in appears, written as a string in
// the JSON.
TEST(LessonStory, RecordJsonTakesAnOrderNameInAnyCaseOrNone) {
    const std::string lesson = "order fifo\n0 text A\n0 u1 text B\n";
    const struct {
        const char* name;
        bool told;
        std::string starts;
    } cases[] = {
        {"CAUSAL", true, "{\"order\":\"causal\",\"users\":3,\"seed\":\"7\""},
        {"", true, "{\"order\":\"fifo\","},
        {"lamport", false, "expected an order: none, fifo, causal, sequencer or agreed"},
    };
    for (const auto& c : cases) {
        const LessonJson json = lessonRecordJson(lesson, c.name, 7);
        EXPECT_EQ(json.told, c.told) << c.name;
        // Compares only as many characters as the case gives, so the rest of the record is free to
        // change.
        EXPECT_EQ(json.text.substr(0, c.starts.size()), c.starts) << c.name;
    }
    const LessonJson fault = lessonRecordJson("0 text A\n1 txt B\n", "none");
    EXPECT_FALSE(fault.told);
    // A fault in the lesson keeps its position, here the word txt, unlike the fault for an unknown
    // order name, which has none.
    EXPECT_EQ(fault.text.substr(0, 5), "2:3: ");
}

TEST(LessonStory, PageHoldsTheRecordsDataAndPicturesWithoutTheWords) {
    const std::string lesson = "seed 3\n0 text Zebra<b>&amp;\n1 u2 image Cat\n";
    for (const char* order : {"", "none", "agreed"}) {
        const LessonPage page = lessonPage(lesson, order);
        const LessonJson json = lessonRecordJson(lesson, order);
        // When a page is not told, its data holds the fault, so printing it explains the failure.
        ASSERT_TRUE(page.told) << order << ": " << page.data;
        // Page and JSON are made by separate calls and must match to the character, so both have
        // to settle on the same order and seed.
        EXPECT_EQ(page.data, json.text) << order;
        EXPECT_NE(page.diagram.find("<svg"), std::string::npos) << order;
        EXPECT_NE(page.diagram.find("id=\"qvaro-diagram\""), std::string::npos) << order;
        EXPECT_NE(page.diagram.find("id=\"qv-marks\""), std::string::npos) << order;
        EXPECT_EQ(page.legend.rfind("<ul class=\"legend\"", 0), 0u) << order;
        // The words reach a page only in the data, which it writes as text: the
        // pictures are markup and hold none of them.
        EXPECT_NE(page.data.find("Zebra"), std::string::npos) << order;
        // Both pictures are searched for a word from each message, so neither the text nor the
        // image may leave its words in the markup.
        for (const std::string* picture : {&page.diagram, &page.legend}) {
            EXPECT_EQ(picture->find("Zebra"), std::string::npos) << order;
            EXPECT_EQ(picture->find("Cat"), std::string::npos) << order;
        }
    }
    // The order named is the story's, the lesson's own without a name.
    EXPECT_EQ(lessonPage(lesson, "causal").data.rfind("{\"order\":\"causal\",", 0), 0u);
    EXPECT_EQ(lessonPage("order fifo\n" + lesson, "").data.rfind("{\"order\":\"fifo\",", 0), 0u);
    // The lesson is faulty under both names, and lamport is no order either. In each case the page
    // carries the same fault text as the JSON and leaves both pictures empty.
    for (const char* order : {"none", "lamport"}) {
        const LessonPage fault = lessonPage("0 text A\n1 txt B\n", order);
        EXPECT_FALSE(fault.told) << order;
        EXPECT_EQ(fault.data, lessonRecordJson("0 text A\n1 txt B\n", order).text) << order;
        EXPECT_TRUE(fault.diagram.empty() && fault.legend.empty()) << order;
    }
}

}  // namespace
}  // namespace qvaro
