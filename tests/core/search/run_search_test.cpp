/*
 * Checks the search for delivery timings that break an ordering property, by comparing it with a
 * brute-force answer. A lesson text is prepared under a chosen order and turned into knobs, and an
 * assignment of values to those knobs fixes one run, which can be told and judged. On small
 * lessons each combination is told, giving the expected verdicts and the smallest number of
 * changes from the lesson's own run. Other tests pin the knobs' origins, loss values, space sizes,
 * names and the reporting of searches that end early.
 */
#include "core/search/run_search.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_plan.h"

namespace qvaro {
namespace {

// Prepares the text and keeps only the story part of the result. A fault is reported with
// ADD_FAILURE because googletest's fatal assertions need a function returning void; the caller
// therefore carries on with an empty lesson after the failure is recorded.
SearchLesson lessonOf(std::string_view text, OrderName order) {
    RunSettings given;
    given.order = order;
    given.sourceOf("order").from = SettingSource::From::Given;
    auto prepared = prepareLesson(text, given, 7);
    if (const auto* fault = std::get_if<std::string>(&prepared)) {
        ADD_FAILURE() << "not prepared: " << *fault;
        return {};
    }
    return std::get<PreparedLesson>(std::move(prepared)).story;
}

// Every run of the lesson told and judged, as the search would see it if it
// skipped nothing: which properties each run breaks, by the runs' mixed-radix
// index (the first knob turning fastest).
struct Enumerated {
    // Parallel to broken: the same index in both vectors means the same run, so they must be
    // appended to together.
    std::vector<std::vector<int>> values;
    std::vector<std::array<bool, AllSearchProperties.size()>> broken;
};

// Counts through the knob values like an odometer, starting from all zeros rather than from the
// origin. With no knobs it still records one run.
Enumerated enumerate(const SearchLesson& lesson, const std::vector<Knob>& knobs) {
    Enumerated all;
    std::vector<int> values(knobs.size(), 0);
    while (true) {
        const Verdict verdict = judgeRun(tellWithKnobs(lesson, knobs, values));
        std::array<bool, AllSearchProperties.size()> broken{};
        for (std::size_t p = 0; p < AllSearchProperties.size(); ++p)
            broken[p] = breaks(verdict, AllSearchProperties[p]);
        all.values.push_back(values);
        all.broken.push_back(broken);
        // With two knobs of five values, {4, 0} becomes {0, 1}: the first knob reaches 5, resets
        // and carries to the second. From {4, 4} both reset, k runs past the last knob and the
        // loop ends. The bounds check must come before the increment, or the final carry would
        // write outside the vector.
        std::size_t k = 0;
        while (k < knobs.size() && ++values[k] == knobs[k].values()) values[k++] = 0;
        if (k == knobs.size()) break;
    }
    return all;
}

// The distance of a run from the lesson's own: how many knobs moved, not how far. Origins {1, 0,
// 2} against values {1, 3, 2} give 1.
std::size_t changesOf(const std::vector<Knob>& knobs, const std::vector<int>& values) {
    std::size_t changes = 0;
    for (std::size_t k = 0; k < knobs.size(); ++k) changes += values[k] != knobs[k].origin;
    return changes;
}

struct SmallLesson {
    const char* what;
    const char* text;
    std::vector<OrderName> orders;
    // Passed to lessonKnobs as the request to let copies be lost, which enlarges the space.
    bool losses = false;
};

// Must stay above SmallLessons, which copies it: objects in one source file are initialised in
// order of definition, so swapping them would copy a vector not yet constructed.
const std::vector<OrderName> EveryOrder(AllOrders.begin(), AllOrders.end());

// Small enough to tell every run in a debug build; each holds a reply or a user's message.
const SmallLesson SmallLessons[] = {
    {"a question and its reply, 2 users", "users 2\n0 text Q\nre 1 1 u1 text A\n", EveryOrder},
    {"a user's message then Main's, 2 users", "users 2\n0 u1 text A\n1 text B\n", EveryOrder},
    {"two messages of one user, 2 users",
     "users 2\n0 u1 image P\n0.5 u1 text C\n",
     {OrderName::None, OrderName::Fifo, OrderName::Causal, OrderName::Agreed}},
    {"a question and its reply, 3 users",
     "users 3\n0 text Q @0,0,4\nre 1 1 u1 text A\n",
     {OrderName::Fifo, OrderName::Causal}},
    {"a user's message that may be lost", "users 2\n0 u1 text A\n", {OrderName::Sequencer}, true},
};
// The search against telling every run: it finds a breaking run exactly when
// one exists, the run it finds is a nearest one, and every change in it is needed.
TEST(RunSearch, AgreesWithPlainEnumeration) {
    for (const SmallLesson& small : SmallLessons) {
        for (const OrderName order : small.orders) {
            const SearchLesson lesson = lessonOf(small.text, order);
            const std::vector<Knob> knobs = lessonKnobs(lesson, small.losses);
            const Enumerated all = enumerate(lesson, knobs);
            // Checked first because the run counts below are compared with this enumeration; a
            // disagreement about the size would make them meaningless.
            ASSERT_EQ(all.values.size(), spaceOf(knobs).runs);
            for (std::size_t p = 0; p < AllSearchProperties.size(); ++p) {
                const SearchProperty property = AllSearchProperties[p];
                SCOPED_TRACE(std::string(small.what) + " under " +
                             std::string(orderNameText(order)) + ", " +
                             std::string(searchPropertyName(property)));
                // One more than the most changes a run can have, so it stands for "no breaking
                // run". Zero is a real answer: the lesson's own run already breaks the property.
                std::size_t nearest = knobs.size() + 1;
                for (std::size_t i = 0; i < all.values.size(); ++i) {
                    if (all.broken[i][p])
                        nearest = std::min(nearest, changesOf(knobs, all.values[i]));
                }
                const SearchResult result = findBreakingRun(lesson, knobs, property);
                EXPECT_TRUE(result.complete);
                ASSERT_EQ(result.found, nearest <= knobs.size());
                if (!result.found) {
                    // A search that finds nothing has to account for the whole space, hence the
                    // full count.
                    EXPECT_EQ(result.runs, all.values.size());
                    continue;
                }
                EXPECT_EQ(result.changed.size(), nearest);
                EXPECT_EQ(changesOf(knobs, result.values), nearest);
                EXPECT_TRUE(breaksWith(lesson, knobs, result.values, property));
                // Putting back one change leaves a run with nearest - 1 changes, which the
                // enumeration says cannot break the property.
                for (const std::size_t k : result.changed) {
                    std::vector<int> back = result.values;
                    back[k] = knobs[k].origin;
                    EXPECT_FALSE(breaksWith(lesson, knobs, back, property)) << "knob " << k;
                }
            }
        }
    }
}

struct Law {
    OrderName order;
    SearchProperty property;
};

// What each order promises holds in every run of every small lesson.
TEST(RunSearch, OrdersKeepTheirPromisesOverTheWholeSpace) {
    const Law laws[] = {{OrderName::Sequencer, SearchProperty::Agreement},
                        {OrderName::Agreed, SearchProperty::Agreement},
                        {OrderName::Fifo, SearchProperty::Sender},
                        {OrderName::Causal, SearchProperty::Causal},
                        {OrderName::Causal, SearchProperty::Sender}};
    for (const SmallLesson& small : SmallLessons) {
        for (const Law& law : laws) {
            // A law is tried only under orders the lesson lists; the 3-user question, for
            // instance, lists Fifo and Causal, so the Sequencer and Agreed laws pass it by.
            if (std::find(small.orders.begin(), small.orders.end(), law.order) ==
                small.orders.end())
                continue;
            SCOPED_TRACE(std::string(small.what) + " under " +
                         std::string(orderNameText(law.order)));
            const SearchLesson lesson = lessonOf(small.text, law.order);
            const std::vector<Knob> knobs = lessonKnobs(lesson, small.losses);
            const SearchResult result = findBreakingRun(lesson, knobs, law.property);
            EXPECT_FALSE(result.found);
            // Finding nothing would also be the result of a search cut short, so completeness and
            // the full run count are needed to make it a proof over the space.
            EXPECT_TRUE(result.complete);
            EXPECT_EQ(result.runs, spaceOf(knobs).runs);
        }
    }
}

// Each knob's value in the lesson's own draw is the random part its run drew:
// the origin of the search is the run the lesson tells.
TEST(RunSearch, TheOriginIsTheLessonsOwnDraw) {
    const SearchLesson lesson =
        lessonOf("users 3\n0 u2 text A @,3\n1 text B\nre 1 2 u1+4 text C\n", OrderName::Sequencer);
    const std::vector<Knob> knobs = lessonKnobs(lesson, false);
    ASSERT_EQ(knobs.size(), 11U);  // two uplinks, nine copies
    const RunRecord record = tellWithKnobs(lesson, knobs, originValues(knobs));
    for (const Knob& knob : knobs) {
        bool seen = false;
        for (const RunEvent& event : record.events) {
            // Events with a negative drawn value carry no draw to compare.
            if (event.line != knob.line || event.drawn < 0) continue;
            const bool uplink = event.kind == EventKind::Sequenced;
            if (uplink != (knob.kind == Knob::Kind::Uplink)) continue;
            // The user is compared only for copies; an uplink is identified by its line alone.
            if (!uplink && userOfTask(event.task) != knob.user) continue;
            EXPECT_EQ(event.drawn, knob.origin) << "line " << knob.line << " user " << knob.user;
            seen = true;
        }
        // Without this, a knob that matched no event would pass unnoticed.
        EXPECT_TRUE(seen) << "line " << knob.line << " user " << knob.user;
    }
    // Knobs go message by message, the uplink before the copies: A takes 0 to 3, B, which has no
    // uplink, 4 to 6, and C 7 to 10. Index 2 is thus User 2's copy of A.
    EXPECT_EQ(knobs[2].origin, 3);  // User 2's copy of A, fixed by the @ field
    EXPECT_EQ(knobs[7].origin, 4);  // C's uplink, fixed by +4
}

// Losses are knobs only under the sequencer and only on request; a copy the
// lesson loses itself may be found again.
TEST(RunSearch, LossesAreKnobsOnRequest) {
    const char* text = "users 2\n0 text Q @x\n";
    const SearchLesson lesson = lessonOf(text, OrderName::Sequencer);
    const std::vector<Knob> without = lessonKnobs(lesson, false);
    ASSERT_EQ(without.size(), 2U);
    EXPECT_TRUE(without[0].losable);
    EXPECT_EQ(without[0].origin, LostValue);
    EXPECT_FALSE(without[1].losable);
    // The copy that starts out lost has six values, five delays and the loss, and the other has
    // five: 6 * 5 = 30. On request both are losable, giving 6 * 6 = 36.
    EXPECT_EQ(spaceOf(without).runs, 30U);
    EXPECT_EQ(spaceOf(lessonKnobs(lesson, true)).runs, 36U);
    for (const Knob& knob : lessonKnobs(lessonOf("users 2\n0 text Q\n", OrderName::Fifo), true))
        EXPECT_FALSE(knob.losable);
}

// A search that stops says how far it went and claims nothing.
TEST(RunSearch, StoppedOrLimitedSearchesAreHonest) {
    const SearchLesson lesson = lessonOf("users 2\n0 u1 text A\n1 text B\n", OrderName::Sequencer);
    const std::vector<Knob> knobs = lessonKnobs(lesson, false);
    SearchControl limited;
    // Far below the 3125 runs of this lesson: one uplink and four copies at five values each, 5^5.
    // The property is one the sequencer keeps here, so no find can end the search first.
    limited.maxRuns = 10;
    const SearchResult few = findBreakingRun(lesson, knobs, SearchProperty::Agreement, limited);
    EXPECT_FALSE(few.found);
    EXPECT_FALSE(few.complete);
    // Reaching the run limit is told apart from being stopped by the callback, though both leave
    // the search incomplete.
    EXPECT_FALSE(few.stopped);
    EXPECT_EQ(few.runs, 10U);

    SearchControl stopping;
    std::uint64_t told = 0;
    stopping.progress = [&told](std::uint64_t runs, const SearchSpace& space) {
        told = runs;
        EXPECT_EQ(space.runs, 3125U);
    };
    // Asks to stop at once, yet the count below is SearchCheckEvery: the request takes effect at
    // the first check, after that many runs, and progress has reported the same number.
    stopping.stop = [] { return true; };
    const SearchResult stopped =
        findBreakingRun(lesson, knobs, SearchProperty::Agreement, stopping);
    EXPECT_FALSE(stopped.found);
    EXPECT_FALSE(stopped.complete);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.runs, SearchCheckEvery);
    EXPECT_EQ(told, SearchCheckEvery);
}

// A message's number is added when its words are shared, as with the two Yes messages, and
// replaces them when it has none. Lunch? is unique and stands alone. Knob 0 is the uplink, then
// each message has two copies, so message 3 holds knobs 5 and 6.
TEST(RunSearch, KnobsAreNamedByTheirMessagesWords) {
    const SearchLesson lesson = lessonOf(
        "users 2\n0 u1 text Yes\n1 text\n1 text Yes\n1 text Lunch?\n", OrderName::Sequencer);
    const std::vector<Knob> knobs = lessonKnobs(lesson, false);
    ASSERT_EQ(knobs.size(), 9U);
    EXPECT_EQ(knobName(lesson, knobs[0]), "User 1's Yes (message 1) on its way to the sequencer");
    EXPECT_EQ(knobName(lesson, knobs[2]), "User 2's copy of Yes (message 1)");
    EXPECT_EQ(knobName(lesson, knobs[3]), "User 1's copy of message 2");
    EXPECT_EQ(knobName(lesson, knobs[6]), "User 2's copy of Yes (message 3)");
    EXPECT_EQ(knobName(lesson, knobs[8]), "User 2's copy of Lunch?");
    EXPECT_EQ(knobValueText(0), "0 s");
    EXPECT_EQ(knobValueText(LostValue), "lost");
}

// A default knob has five values. Nine of them give 5^9 = 1953125 runs, while forty give 5^40,
// about 9.1e27, far beyond the 1.8e19 a 64-bit count can hold, so fits must be consulted before
// runs.
TEST(RunSearch, SpacesTooLargeToCountSaySo) {
    const std::vector<Knob> many(40, Knob{});
    EXPECT_FALSE(spaceOf(many).fits);
    EXPECT_EQ(spaceOf(std::vector<Knob>(9, Knob{})).runs, 1'953'125U);
}

}  // namespace
}  // namespace qvaro
