// Agreement without a sequencer, one parcel at a time: what travels carries the
// message's line and, for proposals and finals, a priority of its own; the
// sequencer's number stays 0 throughout.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/story/orders/order.h"

namespace qvaro {
namespace {

// Drives the agreed order by hand, with the test in the place of the network: what one call
// returns in sends is passed, changed or dropped before the next arrive. Each test calls begin
// first, then send for Main's message. From there a copy leads to a proposal, the last proposal to
// the finals, and a final to the display, while end reports what is still held.
MessagesQueue mainSays(const std::string& word) {
    // No sender is set, which leaves the message Main's: the proposal for it is sent "TO MAIN".
    MessagesQueue entry;
    entry.incomingMessage = IncomingMessage{word, "text"};
    return entry;
}

std::vector<std::string> texts(const Effects& effects) {
    std::vector<std::string> out;
    for (const BoardLine& line : effects.lines) out.push_back(line.text);
    return out;
}

// Builds a proposal no user made, so a test can choose the numbers that meet in the tally. Here
// user is the one proposing, whereas in a copy or a final it is the one addressed.
Outgoing proposal(int user, std::uint64_t line, Priority priority) {
    MulticastMessage message;
    message.line = line;
    return Outgoing{Outgoing::Kind::Proposal, user, message, priority};
}

TEST(AgreedOrder, CopiesAndProposalsCarryTheLineAndNoSequenceNumber) {
    auto order = makeOrder(OrderName::Agreed, OrderSetup{3, 2, false});
    const OrderInput at{"at 0 s", 0};
    order->begin(at);
    const Effects sent = order->send(mainSays("hi"), 2, at);
    ASSERT_EQ(sent.sends.size(), 3u);
    for (const Outgoing& copy : sent.sends) {
        EXPECT_EQ(copy.kind, Outgoing::Kind::Copy);
        EXPECT_EQ(copy.message.seq, 0u);
        EXPECT_EQ(copy.message.line, 2u);
    }
    // A copy reaching User 2 is its first message: it proposes 1.2.
    const Effects took = order->arrive(sent.sends[1], OrderInput{"at 1 s", 1});
    ASSERT_EQ(took.sends.size(), 1u);
    const Outgoing& proposed = took.sends.front();
    EXPECT_EQ(proposed.kind, Outgoing::Kind::Proposal);
    EXPECT_EQ(proposed.user, 2);
    EXPECT_EQ(proposed.priority, (Priority{1, 2}));
    EXPECT_EQ(proposed.message.line, 2u);
    EXPECT_EQ(proposed.message.seq, 0u);
    EXPECT_THAT(texts(took), testing::Contains("SENT PROPOSAL 1.2 TO MAIN, at 1 s, Message 2"));
}

TEST(AgreedOrder, TheLargestProposalIsAnnouncedWithItsProposer) {
    auto order = makeOrder(OrderName::Agreed, OrderSetup{3, 1, false});
    const OrderInput at{"at 0 s", 0};
    order->begin(at);
    const Effects sent = order->send(mainSays("hi"), 1, at);
    // The users' own proposals come back from these calls and are dropped, so the tally is still
    // empty when the chosen ones arrive.
    for (const Outgoing& copy : sent.sends) order->arrive(copy, at);
    // The numbers tie at 2: the larger proposing user wins.
    EXPECT_TRUE(order->arrive(proposal(2, 1, Priority{2, 2}), at).sends.empty());
    // Two of three proposals are in, and nothing may be announced yet: a final sent now would miss
    // the larger 2.3 that comes next.
    EXPECT_TRUE(order->arrive(proposal(1, 1, Priority{1, 1}), at).sends.empty());
    const Effects tallied = order->arrive(proposal(3, 1, Priority{2, 3}), OrderInput{"at 3 s", 3});
    ASSERT_EQ(tallied.sends.size(), 3u);
    for (int user = 1; user <= 3; ++user) {
        // Finals are expected in user order, users counted from 1 and sends from 0.
        const Outgoing& final = tallied.sends[static_cast<std::size_t>(user) - 1];
        EXPECT_EQ(final.kind, Outgoing::Kind::Final);
        EXPECT_EQ(final.user, user);
        EXPECT_EQ(final.priority, (Priority{2, 3}));
        EXPECT_EQ(final.message.line, 1u);
        EXPECT_EQ(final.message.seq, 0u);
    }
    EXPECT_THAT(texts(tallied), testing::Contains("SENT FINAL 2.3 TO USER 1, at 3 s, Message 1"));

    // The final reaching User 1 settles the message: it is displayed.
    const Effects settled = order->arrive(tallied.sends.front(), OrderInput{"at 4 s", 4});
    // Only User 1 has its final so far, so one display is counted, not three.
    EXPECT_EQ(settled.displayed, 1);
    EXPECT_THAT(texts(settled),
                testing::ElementsAre("RECEIVED FINAL 2.3, at 4 s, Message 1",
                                     "DISPLAY FROM BUFFER, at 4 s, Message 1, Priority 2.3, Type "
                                     "text, hi"));
}

TEST(AgreedOrder, UsersLeftHoldingSayWhichMessagesTheyHold) {
    auto order = makeOrder(OrderName::Agreed, OrderSetup{2, 2, false});
    const OrderInput at{"at 0 s", 0};
    order->begin(at);
    for (std::uint64_t line = 1; line <= 2; ++line) {
        const Effects sent = order->send(mainSays("m"), line, at);
        // The returned proposals go nowhere, so no final can come and both messages stay held.
        // User 1 got no copy and holds nothing, which is why end gives a single line.
        order->arrive(sent.sends.back(), at);  // only User 2 gets its copies
    }
    const Effects end = order->end(OrderInput{"at 9 s", 9});
    ASSERT_EQ(end.lines.size(), 1u);
    const BoardLine& stuck = end.lines.front();
    EXPECT_EQ(stuck.text, "STUCK, held back: Message 1, 2");
    EXPECT_EQ(stuck.section, senderSection(2));
    EXPECT_EQ(stuck.kind, LineKind::Error);
    EXPECT_EQ(stuck.event.kind, EventKind::Stuck);
    EXPECT_EQ(stuck.event.task, userTask(2));
    // In this event seq is the first held message's line, 1 of "1, 2", not a number given by a
    // sequencer.
    EXPECT_EQ(stuck.event.seq, 1u);
    EXPECT_EQ(stuck.event.instant, 9);
}

}  // namespace
}  // namespace qvaro
