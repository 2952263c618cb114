// The readers of a record take its facts from the events' fields: with every board
// line reworded, the verdicts, the summary and the diagram say the same.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/diagram_svg.h"
#include "core/record/summary.h"
#include "core/record/verdict.h"

namespace qvaro {
namespace {

// Lessons whose readers need more than the kinds of events: priorities, what
// reached a down process, why a user waits, replies never sent.
const char* const Lessons[] = {
    // A user down for good: its proposals never come.
    "seed 7\n0 text Hello\n1 crash u3\n1 u1 text Lunch?\n1 u2 image Photo\n",
    // A user down for a while: it misses a message and its proposal is missing.
    "seed 7\n0 text Hello @0,0,0\n2 crash u2\n1 image Photo @0,0,0\n6 restart u2\n"
    "1 text Bye @0,0,0\n",
    // The sequencer down for good: hand-overs and uplinks lost there.
    "seed 7\n0 text Hello\n0 u1 text Lunch?\n2 crash sequencer\n1 text Later\n"
    "1 u2 image Photo\n",
    // A message due while its user is down, and the replies to it never sent.
    "seed 1\nusers 2\n0 crash u1\n0 u1 text A @0,0\nre 1 1 u2 text R @0,0\n1 restart u1\n"
    "0 text M @0,0\nre 3 1 u1 text S @0,0\n",
};

// The lesson's story under every order.
std::vector<RunRecord> told(const char* lesson) {
    std::vector<RunRecord> records;
    for (const OrderName order : AllOrders) {
        LessonTelling telling;
        telling.order = order;
        auto record = tellLesson(lesson, telling);
        if (auto* fault = std::get_if<std::string>(&record)) {
            ADD_FAILURE() << *fault;
            continue;
        }
        records.push_back(std::get<RunRecord>(std::move(record)));
    }
    return records;
}

// What the readers make of a record, in one text.
std::string readings(const RunRecord& record) {
    std::string out;
    for (const SummaryLine& line : summaryLines(record)) out += line.text + "\n";
    out += renderDiagramSvg(record);
    return out;
}

TEST(BoardText, NoReaderTakesItsFactsFromTheBoardLines) {
    for (const char* lesson : Lessons) {
        for (const RunRecord& record : told(lesson)) {
            SCOPED_TRACE(std::string(lesson) + " under " +
                         std::string(orderNameText(record.info.order)));
            RunRecord reworded = record;
            for (RunEvent& event : reworded.events) {
                // Other words of the same length, then none at all.
                event.text.assign(event.text.size(), 'x');
            }
            const std::string before = readings(record);
            EXPECT_EQ(readings(reworded), before);
            for (RunEvent& event : reworded.events) event.text.clear();
            EXPECT_EQ(readings(reworded), before);
        }
    }
}

// The facts the readers need are there: without them the readings would be poorer,
// so the case above proves something.
TEST(BoardText, TheLessonsCarryEveryKindOfFactTheReadersNeed) {
    bool priority = false, parcel = false, cause = false, unsent = false;
    for (const char* lesson : Lessons) {
        for (const RunRecord& record : told(lesson)) {
            for (const RunEvent& event : record.events) {
                priority |= event.priority.number != 0;
                parcel |= event.parcel != Parcel::None;
                cause |= event.cause != WaitCause::None;
                unsent |= event.kind == EventKind::NotSent;
            }
        }
    }
    EXPECT_TRUE(priority);
    EXPECT_TRUE(parcel);
    EXPECT_TRUE(cause);
    EXPECT_TRUE(unsent);
}

}  // namespace
}  // namespace qvaro
