/*
 * Searches small lessons for a run that breaks a chosen property under a chosen order, and checks
 * that the answer's parts agree with each other. requestFor builds the request and answerOf
 * unwraps the result, turning a fault into a test failure. The lesson text an answer carries is
 * told again through tellLesson and judged by judgeRun, so it has to reproduce the break without
 * help from the search. Further tests check what the written lesson keeps of its source, how a
 * faulty lesson is refused, and the exact wording of searchParagraph.
 */
#include "core/lesson/lesson_search.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/lesson/lesson_plan.h"
#include "core/lesson/lesson_story.h"

namespace qvaro {
namespace {

LessonSearchRequest requestFor(OrderName order, SearchProperty property, bool losses = false) {
    LessonSearchRequest request;
    request.given.order = order;
    // The order is marked as given as well as set, so it counts as the caller's choice and not as
    // a default.
    request.given.sourceOf("order").from = SettingSource::From::Given;
    // Used only where a lesson has no seed line; the tests below look for this 11 in the lesson
    // written.
    request.seedWhenNone = 11;
    request.property = property;
    request.losses = losses;
    return request;
}

// A fault is recorded without ending the test, since a fatal assertion cannot be used in a
// function that returns a value. The caller then goes on with an empty answer.
LessonSearchAnswer answerOf(std::string_view text, const LessonSearchRequest& request,
                            const SearchControl& control = {}) {
    auto searched = searchLesson(text, request, control);
    if (const auto* fault = std::get_if<std::string>(&searched)) {
        ADD_FAILURE() << "not searched: " << *fault;
        return {};
    }
    return std::get<LessonSearchAnswer>(std::move(searched));
}

// Two or three users and two messages keep each space of runs small. Between them the lessons have
// a reply, independent messages, fixed delays, an image and a comment line.
const char* const Lessons[] = {
    "# asked and answered\nusers 2\n0 text Q\nre 1 1 u1 text A\n",
    "users 2\n0 u1 text A\n1 text B\n",
    "users 3\n0 text Q @0,0,4\nre 1 1 u1 text A\n",
    "users 2\n0 u1 image P\n0.5 u1 text C\n",
};

// Every run found, written as a lesson and told again on its own, breaks the
// property as the search's own telling of it did, in the same words.
TEST(LessonSearch, TheLessonWrittenTellsTheRunFound) {
    // Counts the searches that found something, since the others are skipped and the loop could
    // otherwise pass without checking a single run.
    int found = 0;
    for (const char* text : Lessons) {
        for (const OrderName order : AllOrders) {
            for (const SearchProperty property : AllSearchProperties) {
                SCOPED_TRACE(std::string(text) + " under " + std::string(orderNameText(order)) +
                             ", " + std::string(searchPropertyName(property)));
                const LessonSearchRequest request = requestFor(order, property);
                // The runs found nearest; a search for none is another test's.
                SearchControl control;
                // A hundred runs do not cover even the 125 of a lesson with three knobs, so some
                // searches end without an answer and are passed over below.
                control.maxRuns = 100;
                const LessonSearchAnswer answer = answerOf(text, request, control);
                if (!answer.result.found) continue;
                ++found;
                // Nothing is given besides the text, so the written lesson must itself carry the
                // order and the seed it was found under.
                auto told = tellLesson(answer.lesson, {});
                ASSERT_TRUE(std::holds_alternative<RunRecord>(told)) << answer.lesson;
                const Verdict retold = judgeRun(std::get<RunRecord>(told));
                EXPECT_TRUE(breaks(retold, property)) << answer.lesson;

                // The second way to the same run: the source lesson is prepared with the order and
                // seed of the request, and the values found are set on its knobs. With another
                // order or seed they would describe a different run.
                auto prepared = prepareLesson(text, request.given, request.seedWhenNone);
                const SearchLesson& lesson = std::get<PreparedLesson>(prepared).story;
                const Verdict searched = judgeRun(
                    tellWithKnobs(lesson, lessonKnobs(lesson, false), answer.result.values));
                // Three tellings must give one sentence: the written lesson told again, the knobs
                // set by hand, and the verdict the search returned.
                EXPECT_EQ(propertySentence(retold, property), propertySentence(searched, property));
                EXPECT_EQ(propertySentence(answer.verdict, property),
                          propertySentence(retold, property));
                EXPECT_EQ(answer.changes.size(), answer.result.changed.size());
            }
        }
    }
    EXPECT_GT(found, 10);
}

// The run is an edit of the lesson: its comments stay, the order and seed it
// was searched under are written in, and only the changed copies gain delays.
TEST(LessonSearch, TheRunIsAnEditOfTheLesson) {
    const char* text = "# at once\nusers 3\n0 text A @1,0,1\n0.5 u2 text B @0,,0\n";
    const LessonSearchAnswer answer =
        answerOf(text, requestFor(OrderName::Causal, SearchProperty::Agreement));
    ASSERT_TRUE(answer.result.found);
    ASSERT_EQ(answer.changes.size(), 1U);
    EXPECT_EQ(answer.lesson.rfind("# at once\n", 0), 0U) << answer.lesson;
    // Only User 1's delay for A goes from 1 to 0. The second message comes through as it was, its
    // empty place for User 2 included.
    EXPECT_NE(answer.lesson.find("\n0 text A @0,0,1\n0.5 u2 text B @0,,0\n"), std::string::npos)
        << answer.lesson;
    EXPECT_NE(answer.lesson.find("seed 11\n"), std::string::npos) << answer.lesson;
    EXPECT_NE(answer.lesson.find("order causal\n"), std::string::npos) << answer.lesson;
    EXPECT_NE(answer.lesson.find("users 3\n"), std::string::npos) << answer.lesson;

    // A lesson with a seed of its own keeps it.
    const LessonSearchAnswer seeded = answerOf(
        std::string("seed 5\n") + text, requestFor(OrderName::None, SearchProperty::Agreement));
    // The seed line put in front must win over the request's 11, and no second seed line may be
    // added beside it.
    ASSERT_TRUE(seeded.result.found);
    EXPECT_NE(seeded.lesson.find("seed 5\n"), std::string::npos) << seeded.lesson;
    EXPECT_EQ(seeded.lesson.find("seed 11"), std::string::npos) << seeded.lesson;
}

TEST(LessonSearch, FaultsAreTheLessonsOwn) {
    auto searched = searchLesson("users 2\n0 text Q @x\n",
                                 requestFor(OrderName::Fifo, SearchProperty::Agreement));
    ASSERT_TRUE(std::holds_alternative<std::string>(searched));
    EXPECT_EQ(std::get<std::string>(searched).rfind("2:", 0), 0U)
        << std::get<std::string>(searched);
}

struct ParagraphCase {
    const char* what;
    const char* text;
    OrderName order;
    SearchProperty property;
    // Decides between the last two cases, which share lesson, order and property: 100,000 runs
    // cover the whole space of 125 and allow "Never", while 100 stop short and allow only "None
    // found".
    std::uint64_t maxRuns;
    std::string paragraph;
};

// The sizes quoted follow from five choices for each knob: 5 knobs make 5 to the 5th, or 3,125
// runs, and 3 knobs make 125. The lesson's own draw counts as the first run, so a break found at
// once says 1 run.
TEST(LessonSearch, TheParagraphSaysWhatWasFoundAndSearched) {
    const ParagraphCase cases[] = {
        {"one change", "users 3\n0 text A @1,0,1\n0.5 u2 text B @0,,0\n", OrderName::Causal,
         SearchProperty::Agreement, 1000,
         "Found under causal: a run that breaks agreement with 1 change from the lesson's own "
         "draw: User 1's copy of A 0 s instead of 1 s. No run with fewer changes breaks it. "
         "Agreement broken: at place 1 User 1 displayed message 1, Users 2 and 3 message 2. "
         "Searched 2 runs of 3,125 (5 knobs) in 0.1 s."},
        {"as written", "users 3\n0 text Q @0,0,4\nre 1 1 u1 text A @0,0,0\n", OrderName::None,
         SearchProperty::Causal, 1000,
         "Found under none: the lesson's own draw breaks causal order, with no change. Causal "
         "order broken: at 3.0 s User 3 displayed "
         "message 2 before message 1, which it depends on. Searched 1 run of 3,125 (5 knobs) in "
         "0.1 s."},
        {"never", "users 2\n0 text Q\nre 1 1 u1 text A\n", OrderName::Agreed,
         SearchProperty::Agreement, 100000,
         "Never under agreed: no choice of the lesson's 3 knobs breaks agreement: 125 runs, the "
         "whole space, in 0.1 s."},
        {"limited", "users 2\n0 text Q\nre 1 1 u1 text A\n", OrderName::Agreed,
         SearchProperty::Agreement, 100,
         "None found under agreed: no run breaks agreement in 100 of 125 runs (3 knobs) in 0.1 "
         "s; the search reached its limit before the end."},
    };
    for (const ParagraphCase& c : cases) {
        SCOPED_TRACE(c.what);
        SearchControl control;
        control.maxRuns = c.maxRuns;
        const LessonSearchAnswer answer =
            answerOf(c.text, requestFor(c.order, c.property), control);
        // The time is passed in as text, so the expected words do not depend on how long the
        // search took.
        EXPECT_EQ(searchParagraph(answer, c.property, "0.1"), c.paragraph);
    }
}

}  // namespace
}  // namespace qvaro
