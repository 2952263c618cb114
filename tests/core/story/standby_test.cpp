// The standby's part as plain functions: what it hears, when it may suspect the
// sequencer, and what each takeover numbers from.

#include "core/story/standby.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qvaro {
namespace {

MulticastMessage copyOf(std::uint64_t seq, std::string word = "") {
    MulticastMessage copy{seq, word.empty() ? "m" + std::to_string(seq) : std::move(word), "text"};
    copy.line = seq;
    return copy;
}

MulticastMessage lastNumber(std::uint64_t seq) {
    MulticastMessage announcement{seq, "", ""};
    announcement.kind = CopyKind::LastSeq;
    return announcement;
}

StandbyState heard(const std::vector<MulticastMessage>& messages) {
    StandbyState state;
    std::int64_t at = 0;
    for (const MulticastMessage& message : messages) standbyHears(state, message, ++at);
    return state;
}

std::vector<std::uint64_t> numbersOf(const std::vector<MulticastMessage>& messages) {
    std::vector<std::uint64_t> numbers;
    for (const MulticastMessage& message : messages) numbers.push_back(message.seq);
    return numbers;
}

TEST(StandbyHears, KeepsEachNumberOnceAndTheLatestInstant) {
    StandbyState state = heard({copyOf(2, "Photo"), lastNumber(3), copyOf(2, "again")});
    EXPECT_EQ(state.lastHeard, 3);
    ASSERT_EQ(state.seen.size(), 1u);
    EXPECT_EQ(state.seen.at(2).message, "Photo");
    EXPECT_EQ(state.lastAnnounced, 3u);
    // A resend timeout or a stuck check is no word from the sequencer's numbering.
    MulticastMessage timeout = copyOf(5);
    timeout.kind = CopyKind::ResendTimeout;
    standbyHears(state, timeout, 9);
    EXPECT_EQ(state.seen.size(), 1u);
    EXPECT_EQ(state.lastAnnounced, 3u);
}

TEST(StandbySilence, OutlastsAHeartbeatAndTheLongestCopy) {
    EXPECT_EQ(silenceBound(14, 5), 19);
    EXPECT_GE(silenceBound(1, 0), 1);
}

// The careful takeover, case by case: what the standby saw, what the users up
// reported, and what it then sends on, voids and numbers from.
TEST(PlanFlush, SendsOnWhatSomeoneHoldsVoidsTheRestAndNumbersPastTheHighest) {
    struct Case {
        const char* name;
        std::vector<MulticastMessage> heard;
        std::vector<FlushReport> reports;
        std::vector<std::uint64_t> resend;
        std::vector<std::uint64_t> voided;
        std::uint64_t next;
    };
    const Case cases[] = {
        {"NothingNumbered", {}, {{1, 0, {}}}, {}, {}, 1},
        {"TheStandbySawEverything", {copyOf(1), copyOf(2)}, {{1, 2, {}}}, {1, 2}, {}, 3},
        // Copy 3 missed the standby but reached User 2, which holds it back.
        {"AUserHoldsWhatTheStandbyMissed",
         {copyOf(1), copyOf(2)},
         {{1, 1, {copyOf(2)}}, {2, 1, {copyOf(2), copyOf(3, "Lunch?")}}},
         {1, 2, 3},
         {},
         4},
        // Number 3 was announced, but nobody up has it: it is void.
        {"AnnouncedButHeldByNobody", {copyOf(1), lastNumber(3)}, {{1, 1, {}}}, {1}, {2, 3}, 4},
        // A user displayed up to 4 and reports from the standby's first gap on.
        {"ADisplayedNumberAboveTheGap",
         {copyOf(1), copyOf(4)},
         {{1, 4, {copyOf(2), copyOf(3), copyOf(4)}}},
         {1, 2, 3, 4},
         {},
         5},
        {"NoReportsAtAll", {copyOf(2)}, {}, {2}, {1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StandbyState state = heard(c.heard);
        const FlushPlan plan = planFlush(state, c.reports);
        EXPECT_EQ(numbersOf(plan.resend), c.resend);
        EXPECT_EQ(plan.voided, c.voided);
        EXPECT_EQ(plan.nextNumber, c.next);
    }
    // A number is sent on with the message the old sequencer gave it.
    const FlushPlan plan = planFlush(heard({copyOf(1)}), {{2, 0, {copyOf(2, "Lunch?")}}});
    ASSERT_EQ(plan.resend.size(), 2u);
    EXPECT_EQ(plan.resend[1].message, "Lunch?");
    EXPECT_EQ(plan.resend[1].line, 2u);
}

TEST(FlushFloor, IsTheStandbysFirstGap) {
    EXPECT_EQ(flushFloor(heard({})), 1u);
    EXPECT_EQ(flushFloor(heard({copyOf(1), copyOf(2), copyOf(4)})), 3u);
    EXPECT_EQ(flushFloor(heard({copyOf(2)})), 1u);
}

// Over many drawn takeovers: every number up to the highest anyone knows is
// either sent on or void, never both; nothing a user reported is void; and the
// new numbering starts above every number known.
TEST(PlanFlush, NeverGivesANumberTwiceNorVoidsOneSomeoneHolds) {
    std::uint64_t draw = 12345;
    const auto next = [&draw](std::uint64_t below) {
        draw = draw * 6364136223846793005u + 1442695040888963407u;
        return (draw >> 33) % below;
    };
    for (int round = 0; round < 500; ++round) {
        const std::uint64_t given = next(8);
        std::vector<MulticastMessage> standby;
        for (std::uint64_t seq = 1; seq <= given; ++seq)
            if (next(3) != 0) standby.push_back(copyOf(seq));
        if (given > 0 && next(2) == 0) standby.push_back(lastNumber(given));
        const StandbyState state = heard(standby);
        std::vector<FlushReport> reports;
        std::set<std::uint64_t> held;
        const auto users = static_cast<int>(next(4));
        for (int user = 1; user <= users; ++user) {
            FlushReport report{user, next(given + 1), {}};
            for (std::uint64_t seq = flushFloor(state); seq <= given; ++seq) {
                if (seq <= report.displayedUpTo || next(2) == 0) {
                    report.held.push_back(copyOf(seq));
                    held.insert(seq);
                }
            }
            reports.push_back(report);
        }
        const FlushPlan plan = planFlush(state, reports);
        std::set<std::uint64_t> told;
        for (const MulticastMessage& message : plan.resend) {
            EXPECT_TRUE(told.insert(message.seq).second) << "round " << round;
            EXPECT_EQ(message.message, "m" + std::to_string(message.seq));
        }
        for (const std::uint64_t seq : plan.voided) {
            EXPECT_TRUE(told.insert(seq).second) << "round " << round;
            EXPECT_EQ(held.count(seq), 0u) << "round " << round;
        }
        EXPECT_EQ(told.size(), plan.nextNumber - 1) << "round " << round;
        if (!told.empty()) {
            EXPECT_EQ(*told.rbegin(), plan.nextNumber - 1);
        }
        for (const std::uint64_t seq : held) EXPECT_LT(seq, plan.nextNumber);
    }
}

// Without a flush the standby numbers on from what it heard itself, so a number
// it never heard of is given again.
TEST(CarelessTakeover, NumbersOnFromTheHighestItHeard) {
    EXPECT_EQ(carelessNextNumber(heard({})), 1u);
    EXPECT_EQ(carelessNextNumber(heard({copyOf(1), copyOf(2)})), 3u);
    EXPECT_EQ(carelessNextNumber(heard({copyOf(1), lastNumber(4)})), 5u);
}

}  // namespace
}  // namespace qvaro
