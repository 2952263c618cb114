// The standby's takeover told on one designed story (examples/standby-takeover.txt):
// the sequencer numbers Hello 1 and Lunch? 2 and crashes at 3 s; the link loses
// the standby's own copy of Lunch?; User 2's Photo comes after the takeover.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/record/verdict.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

// Tells one fixed story of three messages without a standby, with a careful one and with a
// careless one, and compares the records. The messages and the plan feed computeRunTimeStory, and
// the tests read the resulting events directly or through judgeRun. A message's place in this list
// is its line in the events: Hello 1, Lunch? 2, Photo 3.
std::vector<MessagesQueue> lunchAndPhoto() {
    MessagesQueue hello;
    hello.incomingMessage = {"Hello", "text"};
    MessagesQueue lunch;
    lunch.incomingMessage = {"Lunch?", "text"};
    lunch.sender = 1;
    lunch.uplinkExtra = 0;
    MessagesQueue photo;
    photo.incomingMessage = {"Photo", "image"};
    photo.sender = 2;
    photo.uplinkExtra = 0;
    photo.waitDuration = 40 * NanosPerSecond;
    return {hello, lunch, photo};
}

// Seed and loss belong together: they settle which copies the link drops, and the tests below rely
// on the standby missing Lunch?. Changing either can change the expected events.
StoryPlan planWith(std::optional<StandbyKind> standby) {
    StoryPlan plan;
    plan.seed = 5;
    plan.loss = 0.3;
    plan.standby = standby;
    ProcessFault crash;
    crash.process = SequencerProcess;
    // Faults are placed by the count of messages before them, so Hello and Lunch? both precede the
    // crash and Photo follows it.
    crash.after = 2;
    crash.waitDuration = 3 * NanosPerSecond;
    plan.faults.push_back(crash);
    return plan;
}

// The record carries the messages and settings beside the events, because judgeRun gets nothing
// else to judge from.
RunRecord told(std::optional<StandbyKind> standby) {
    RunRecord record;
    const std::vector<MessagesQueue> messages = lunchAndPhoto();
    // planWith sets no user count, so this number has to agree with the one a StoryPlan starts
    // with.
    record.info.users = 3;
    record.info.standby = standby;
    for (const MessagesQueue& m : messages) {
        record.info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                        m.waitDuration, m.sender, m.replyTo});
    }
    record.events = computeRunTimeStory(messages, planWith(standby));
    return record;
}

std::vector<EventKind> standbyKinds(const RunRecord& record) {
    std::vector<EventKind> kinds;
    for (const RunEvent& e : record.events) {
        if (e.task == StandbyTask) kinds.push_back(e.kind);
    }
    return kinds;
}

// Finds the first match, or null if the standby never numbered that word. The pointer leads into
// the record's own events, so the record must outlive it.
const RunEvent* standbyNumbered(const RunRecord& record, const std::string& word) {
    for (const RunEvent& e : record.events) {
        if (e.task == StandbyTask && e.kind == EventKind::Sequenced && e.word == word) return &e;
    }
    return nullptr;
}

TEST(StandbyStory, WithoutAStandbyNothingIsTheStandbys) {
    EXPECT_TRUE(standbyKinds(told(std::nullopt)).empty());
}

// The standby's link has draws of its own: up to the crash, every user's story
// is the one told without a standby.
TEST(StandbyStory, TheUsersStoriesBeforeTheCrashAreUnchanged) {
    const RunRecord plain = told(std::nullopt);
    for (const StandbyKind kind : {StandbyKind::Careful, StandbyKind::Careless}) {
        const RunRecord with = told(kind);
        std::vector<std::string> before, after;
        for (const RunEvent& e : plain.events) {
            // The standby's own events are skipped because just one of the two records can have
            // them; the rest must match in text and order up to and including the instant of the
            // crash.
            if (e.task != StandbyTask && e.instant <= 3 * NanosPerSecond) before.push_back(e.text);
        }
        for (const RunEvent& e : with.events) {
            if (e.task != StandbyTask && e.instant <= 3 * NanosPerSecond) after.push_back(e.text);
        }
        EXPECT_EQ(before, after);
    }
}

TEST(StandbyStory, TheCarelessStandbyGivesNumberTwoAgainAndTheVerdictSaysSo) {
    const RunRecord record = told(StandbyKind::Careless);
    // The lost copy is Lunch?. Four senders are told, Main and the three users, before the new
    // numbering begins; Photo is then numbered and copied to three users.
    const std::vector<EventKind> expected{
        EventKind::CopyLost,    EventKind::SilenceNoticed, EventKind::TakeoverStarted,
        EventKind::SendersTold, EventKind::SendersTold,    EventKind::SendersTold,
        EventKind::SendersTold, EventKind::NewNumbering,   EventKind::Sequenced,
        EventKind::CopySent,    EventKind::CopySent,       EventKind::CopySent};
    EXPECT_EQ(standbyKinds(record), expected);
    const RunEvent* photo = standbyNumbered(record, "Photo");
    ASSERT_NE(photo, nullptr);
    // The highest number this standby heard is 1, so it goes on from 2, which Lunch? already has.
    EXPECT_EQ(photo->seq, 2u);
    const Verdict verdict = judgeRun(record);
    ASSERT_EQ(verdict.takeover.givenTwice.size(), 1u);
    EXPECT_EQ(verdict.takeover.givenTwice[0].firstLine, 2u);
    EXPECT_EQ(verdict.takeover.givenTwice[0].secondLine, 3u);
    EXPECT_EQ(agreementSentence(verdict),
              "Agreement broken: number 2 was given to Lunch? by the sequencer and to Photo by "
              "the standby.");
}

TEST(StandbyStory, TheCarefulStandbySendsLunchOnUnderTwoAndNumbersPhotoThree) {
    const RunRecord record = told(StandbyKind::Careful);
    int sentOn = 0;
    std::uint64_t reportsReceived = 0;
    for (const RunEvent& e : record.events) {
        if (e.task != StandbyTask) continue;
        if (e.kind == EventKind::SentOn) {
            ++sentOn;
            EXPECT_EQ(e.seq, 2u);
            EXPECT_EQ(e.line, 2u);
        }
        if (e.kind == EventKind::ReportReceived) ++reportsReceived;
        // A number is void when nobody reports holding it; here users do hold Lunch?, so number 2
        // keeps its message.
        EXPECT_NE(e.kind, EventKind::NumberVoid);
    }
    // Three sends, all of number 2, match the three users; Hello is not sent on again.
    EXPECT_EQ(sentOn, 3);
    EXPECT_EQ(reportsReceived, 3u);
    const RunEvent* photo = standbyNumbered(record, "Photo");
    ASSERT_NE(photo, nullptr);
    // Numbers 1 and 2 are both known after the reports, so the next free one is 3.
    EXPECT_EQ(photo->seq, 3u);
    const Verdict verdict = judgeRun(record);
    EXPECT_TRUE(verdict.agreement.held);
    EXPECT_TRUE(verdict.progress.complete);
    EXPECT_TRUE(verdict.takeover.happened);
    EXPECT_TRUE(verdict.takeover.givenTwice.empty());
}

}  // namespace
}  // namespace qvaro
