/*
 * Checks the two link tables computed from a run record: matchingSends pairs an arrival with what
 * was sent, and holdBackReleases pairs a held copy with its later display. Both return one entry
 * per event, holding the index of the linked event or NoEvent. Scripted runs from the fixture
 * cover the regular orders, and a hand-written record covers losses, resends and lines logged out
 * of order.
 */
#include "core/record/event_links.h"

#include <gtest/gtest.h>

#include "record_fixture.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

// Leaves the other fields, the instant among them, at their defaults, so a link can rest only on
// these five values and the event's place in the record.
RunEvent event(TaskIndex task, EventKind kind, std::uint64_t seq, int user = 0, int attempt = 0) {
    RunEvent e;
    e.task = task;
    e.kind = kind;
    e.seq = seq;
    e.user = user;
    e.attempt = attempt;
    return e;
}

TEST(MatchingSends, EveryReceiveFindsItsSendInTheScriptedOrders) {
    for (const std::vector<int>& order :
         {std::vector<int>{1, 2, 3}, std::vector<int>{3, 2, 1}, std::vector<int>{2, 4, 1, 3}}) {
        const RunRecord record = holdBackRecord(order, 3);
        const auto sends = matchingSends(record);
        ASSERT_EQ(sends.size(), record.events.size());
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const RunEvent& e = record.events[i];
            if (!isReceiveEvent(e.kind)) {
                EXPECT_EQ(sends[i], NoEvent) << i;
                continue;
            }
            // Asserted rather than expected, because the link serves as an index on the next line.
            ASSERT_NE(sends[i], NoEvent) << i;
            const RunEvent& s = record.events[static_cast<std::size_t>(sends[i])];
            EXPECT_EQ(s.seq, e.seq);
            if (e.kind == EventKind::Sequenced) {
                EXPECT_EQ(s.kind, EventKind::HandOver);
            } else {
                EXPECT_EQ(s.kind, EventKind::CopySent);
                EXPECT_EQ(s.user, userOfTask(e.task));
            }
        }
    }
}

TEST(MatchingSends, ReceiveBeforeItsSendOnTheBoardAndTheLossKinds) {
    RunRecord record;
    record.info.users = 2;
    record.events = {
        event(MainTask, EventKind::HandOver, 1),
        event(userTask(2), EventKind::Displayed, 1),  // 1: logged before the copy's line
        event(SequencerTask, EventKind::Sequenced, 1),
        event(SequencerTask, EventKind::CopySent, 1, 1),       // 3
        event(SequencerTask, EventKind::CopySent, 1, 2),       // 4
        event(userTask(1), EventKind::CopyLost, 1, 1),         // 5: the link reports the loss
        event(userTask(1), EventKind::ResendRequested, 1, 1),  // 6
        event(SequencerTask, EventKind::ResendRequestReceived, 1, 1),  // 7
        event(SequencerTask, EventKind::CopyResent, 1, 1, 1),          // 8
        event(userTask(1), EventKind::Displayed, 1, 1, 1),             // 9
        event(userTask(2), EventKind::DuplicateIgnored, 1, 2, 0),      // 10: no second send
        event(SequencerTask, EventKind::LastSeqSent, 1, 2),            // 11
        event(userTask(2), EventKind::LastSeqReceived, 1, 2),          // 12
    };
    const auto sends = matchingSends(record);
    // Event 1 names no user, so its recipient has to come from its task. Its send stands three
    // places further down, where a search that only looked backwards would miss it.
    EXPECT_EQ(sends[1], 4);
    EXPECT_EQ(sends[2], 0);
    EXPECT_EQ(sends[5], 3) << "a lost copy points at the copy that was lost";
    // A lost copy is linked although it is no receive, so having a link does not make an event a
    // receive.
    EXPECT_FALSE(isReceiveEvent(EventKind::CopyLost));
    EXPECT_EQ(sends[7], 6);
    EXPECT_EQ(sends[9], 8) << "a resent copy's receive carries attempt 1";
    // Shares its send with event 1: the duplicate carries attempt 0, so it belongs to the first
    // copy, and two events may point at one send.
    EXPECT_EQ(sends[10], 4);
    EXPECT_EQ(sends[12], 11);
    for (std::size_t i : {0u, 3u, 4u, 6u, 8u, 11u}) EXPECT_EQ(sends[i], NoEvent) << i;
}

TEST(HoldBackReleases, EachHeldCopyEndsAtItsDisplayFromTheBuffer) {
    const RunRecord record = holdBackRecord({{2, 4, 1, 3}});
    const auto releases = holdBackReleases(record);
    std::size_t held = 0;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& e = record.events[i];
        if (e.kind != EventKind::HeldBack) {
            EXPECT_EQ(releases[i], NoEvent);
            continue;
        }
        ++held;
        ASSERT_NE(releases[i], NoEvent);
        const RunEvent& shown = record.events[static_cast<std::size_t>(releases[i])];
        EXPECT_EQ(shown.kind, EventKind::DisplayedFromBuffer);
        EXPECT_EQ(shown.seq, e.seq);
        // Strictly later, since the missing number has to arrive after the held copy did.
        EXPECT_GT(shown.instant, e.instant);
    }
    EXPECT_EQ(held, 2u);  // 2 and 4 wait; 1 and 3 release them
}

}  // namespace
}  // namespace qvaro
