// The orders of delivery, judged from the run record by code of their own:
// for many seeds and drawn scenarios with several senders and replies, every
// order displays every message once per user, the sequencer and agreement
// give every user one order, causal order never shows a message before one it
// depends on, and first-in-first-out never breaks a sender's order. A designed
// question and answer shows where the weaker orders differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/colour_guard.h"
#include "core/record/event_links.h"
#include "core/record/verdict.h"
#include "core/story/random.h"
#include "core/story/story.h"
#include "core/text/run_time.h"

namespace qvaro {
namespace {

constexpr std::int64_t S = NanosPerSecond;
constexpr std::size_t MaxLines = 16;

MessagesQueue message(int sender, const char* type, const std::string& word, std::int64_t pause = 0,
                      std::uint64_t replyTo = 0) {
    MessagesQueue entry{IncomingMessage{word, type}, pause, 0};
    entry.sender = sender;
    entry.replyTo = replyTo;
    return entry;
}

struct Drawn {
    std::vector<MessagesQueue> messages;
    int users = 3;
};

// 1 to 14 messages from Main and the users, a third of the users' messages
// replies to an earlier message, with pauses of 0 to 3 s.
Drawn drawScenario(std::uint64_t seed) {
    SplitMixRandom draw(seed * 104729);
    Drawn d;
    const char* const types[] = {"text", "image", "video"};
    d.users = static_cast<int>(1 + draw.below(4));
    const auto count = 1 + draw.below(14);
    for (std::uint64_t k = 0; k < count; ++k) {
        const int sender = static_cast<int>(draw.below(static_cast<std::uint64_t>(d.users) + 1));
        const std::int64_t pause = k == 0 ? 0 : static_cast<std::int64_t>(draw.below(4)) * S;
        const std::uint64_t replyTo =
            sender > 0 && k > 0 && draw.below(3) == 0 ? 1 + draw.below(k) : 0;
        MessagesQueue entry =
            message(sender, types[draw.below(3)], "w" + std::to_string(k + 1), pause, replyTo);
        if (sender > 0 && draw.below(2) == 0) entry.uplinkExtra = static_cast<int>(draw.below(5));
        d.messages.push_back(entry);
    }
    return d;
}

RunRecord recordOf(const Drawn& d, OrderName order, std::uint64_t seed) {
    StoryPlan plan;
    plan.seed = seed;
    plan.users = d.users;
    plan.order = order;
    RunRecord record;
    record.info.users = d.users;
    for (const MessagesQueue& m : d.messages)
        record.info.messages.push_back(
            {m.incomingMessage.messageType, m.incomingMessage.message, m.waitDuration});
    record.events = computeStory(d.messages, plan);
    return record;
}

// What each user displayed, by line, in the record's order.
std::vector<std::vector<std::uint64_t>> shownLines(const RunRecord& record, int users) {
    std::vector<std::vector<std::uint64_t>> shown(static_cast<std::size_t>(users));
    for (const RunEvent& e : record.events) {
        if (e.kind != EventKind::Displayed && e.kind != EventKind::DisplayedFromBuffer &&
            e.kind != EventKind::DisplayedOwn)
            continue;
        shown[static_cast<std::size_t>(userOfTask(e.task)) - 1].push_back(e.line);
    }
    return shown;
}

// The index in the record of each line's first event: its sending.
std::vector<std::size_t> sendIndex(const RunRecord& record, std::size_t lines) {
    std::vector<std::size_t> at(lines + 1, record.events.size());
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const std::uint64_t line = record.events[i].line;
        if (line >= 1 && line <= lines && at[line] == record.events.size()) at[line] = i;
    }
    return at;
}

// What each line depends on: its sender's earlier messages and what the sender
// had displayed before sending it, and all that those depend on.
std::vector<std::bitset<MaxLines + 1>> dependencies(const RunRecord& record, const Drawn& d) {
    const std::size_t lines = d.messages.size();
    const std::vector<std::size_t> sent = sendIndex(record, lines);
    std::vector<std::size_t> byTime(lines);
    for (std::size_t k = 0; k < lines; ++k) byTime[k] = k + 1;
    std::sort(byTime.begin(), byTime.end(),
              [&](std::uint64_t a, std::uint64_t b) { return sent[a] < sent[b]; });
    std::vector<std::bitset<MaxLines + 1>> deps(lines + 1);
    for (const std::uint64_t m : byTime) {
        const int sender = d.messages[m - 1].sender;
        for (std::uint64_t other = 1; other <= lines; ++other) {
            if (other != m && d.messages[other - 1].sender == sender && sent[other] < sent[m]) {
                deps[m] |= deps[other];
                deps[m].set(other);
            }
        }
        for (std::size_t i = 0; i < sent[m]; ++i) {
            const RunEvent& e = record.events[i];
            if (sender > 0 && e.task == userTask(sender) &&
                (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer) &&
                e.line != m) {
                deps[m].set(e.line);
                deps[m] |= deps[e.line];
            }
        }
    }
    return deps;
}

TEST(DeliveryOrders, KeepTheirPromisesForManySeedsSendersAndReplies) {
    const ColourGuard colour(false);
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const Drawn d = drawScenario(seed);
        const std::size_t lines = d.messages.size();
        for (const OrderName order : AllOrders) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", order " +
                         std::string(orderNameText(order)));
            const RunRecord record = recordOf(d, order, seed);
            const auto shown = shownLines(record, d.users);
            for (const auto& user : shown) {
                std::vector<std::uint64_t> sorted = user;
                std::sort(sorted.begin(), sorted.end());
                std::vector<std::uint64_t> every(lines);
                for (std::size_t k = 0; k < lines; ++k) every[k] = k + 1;
                ASSERT_EQ(sorted, every) << "each message displayed exactly once";
            }
            if (order == OrderName::Sequencer || order == OrderName::Agreed) {
                for (const auto& user : shown) ASSERT_EQ(user, shown.front()) << "one order";
                const Verdict verdict = judgeRun(record);
                EXPECT_TRUE(verdict.agreement.held);
                EXPECT_TRUE(verdict.progress.complete);
            }
            if (order == OrderName::Causal) {
                const auto deps = dependencies(record, d);
                for (const auto& user : shown) {
                    std::bitset<MaxLines + 1> before;
                    for (const std::uint64_t m : user) {
                        ASSERT_EQ((deps[m] & ~before).count(), 0u)
                            << "message " << m << " shown before one it depends on";
                        before.set(m);
                    }
                }
            }
            if (order == OrderName::Fifo || order == OrderName::Causal) {
                const std::vector<std::size_t> sent = sendIndex(record, lines);
                for (const auto& user : shown) {
                    std::map<int, std::size_t> last;
                    for (const std::uint64_t m : user) {
                        const int sender = d.messages[m - 1].sender;
                        const auto previous = last.find(sender);
                        if (previous != last.end()) {
                            ASSERT_LT(previous->second, sent[m]) << "sender order broken";
                        }
                        last[sender] = sent[m];
                    }
                }
            }
        }
    }
}

// Main asks; User 1 answers at once; User 3 gets the question late. Without
// order and with each sender's order alone User 3 sees the answer first; causal
// order holds the answer back until the question.
std::vector<MessagesQueue> questionAndAnswer() {
    std::vector<MessagesQueue> messages{message(0, "text", "Question"),
                                        message(1, "text", "Yes", S / 2, 1)};
    return messages;
}

TEST(DeliveryOrders, OnlyTheWeakOrdersShowAnAnswerBeforeItsQuestion) {
    const ColourGuard colour(false);
    const Drawn d{questionAndAnswer(), 3};
    StoryPlan plan;
    plan.seed = 7;
    plan.users = 3;
    // The question reaches User 3 after 5 s, the answer after 1 s.
    plan.copies = {
        {{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 4}},
        {{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 0}}};
    const std::map<OrderName, bool> agree{{OrderName::None, false},
                                          {OrderName::Fifo, false},
                                          {OrderName::Causal, true},
                                          {OrderName::Sequencer, true},
                                          {OrderName::Agreed, true}};
    for (const auto& [order, held] : agree) {
        plan.order = order;
        RunRecord record;
        record.info.users = 3;
        record.info.messages.resize(2);
        record.events = computeStory(d.messages, plan);
        const auto shown = shownLines(record, 3);
        EXPECT_EQ(judgeRun(record).agreement.held, held) << orderNameText(order);
        const std::vector<std::uint64_t> answerFirst{2, 1};
        const std::vector<std::uint64_t> questionFirst{1, 2};
        EXPECT_EQ(shown[2], held ? questionFirst : answerFirst) << orderNameText(order);
    }
}

// What a receive of each kind takes: the send it must be linked to, so that
// the trace's clocks merge and the pictures draw an arrow.
EventKind sendTaken(EventKind receive) {
    switch (receive) {
        case EventKind::Sequenced:
            return EventKind::HandOver;
        case EventKind::ProposalReceived:
            return EventKind::ProposalSent;
        case EventKind::FinalReceived:
            return EventKind::FinalSent;
        default:
            return EventKind::CopySent;
    }
}

TEST(DeliveryOrders, EveryReceiveIsLinkedToItsSendUnderEveryOrder) {
    const ColourGuard colour(false);
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        const Drawn d = drawScenario(seed);
        for (const OrderName order : AllOrders) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", order " +
                         std::string(orderNameText(order)));
            const RunRecord record = recordOf(d, order, seed);
            const auto sends = matchingSends(record);
            std::vector<int> takenTimes(record.events.size(), 0);
            for (std::size_t i = 0; i < record.events.size(); ++i) {
                const RunEvent& e = record.events[i];
                if (!isReceiveEvent(e.kind)) continue;
                const int sender = d.messages[e.line - 1].sender;
                // The agreement's coordinator holds its own message and learns
                // its own final without a trip.
                const bool own =
                    order == OrderName::Agreed && sender != 0 && e.task == userTask(sender) &&
                    (e.kind == EventKind::HeldBack || e.kind == EventKind::FinalReceived);
                if (own) continue;
                ASSERT_NE(sends[i], NoEvent) << "event " << i << ": " << e.text;
                const RunEvent& s = record.events[static_cast<std::size_t>(sends[i])];
                EXPECT_EQ(s.kind, sendTaken(e.kind)) << e.text << " <- " << s.text;
                EXPECT_EQ(s.line, e.line) << e.text << " <- " << s.text;
                EXPECT_LE(s.instant, e.instant) << e.text << " <- " << s.text;
                ++takenTimes[static_cast<std::size_t>(sends[i])];
                switch (e.kind) {
                    case EventKind::ProposalReceived:
                        EXPECT_EQ(s.task, userTask(e.user)) << e.text << " <- " << s.text;
                        EXPECT_EQ(e.task, sender == 0 ? MainTask : userTask(sender));
                        break;
                    case EventKind::Sequenced:
                        EXPECT_EQ(s.task, sender == 0 ? MainTask : userTask(sender));
                        break;
                    default:  // a copy or a final, towards the user who logged it
                        EXPECT_EQ(s.user, userOfTask(e.task)) << e.text << " <- " << s.text;
                        EXPECT_EQ(s.task, order == OrderName::Sequencer
                                              ? SequencerTask
                                              : (sender == 0 ? MainTask : userTask(sender)))
                            << e.text << " <- " << s.text;
                        break;
                }
            }
            for (std::size_t i = 0; i < record.events.size(); ++i) {
                EXPECT_LE(takenTimes[i], 1) << "one send taken twice: " << record.events[i].text;
            }
        }
    }
}

}  // namespace
}  // namespace qvaro
