// Exact board lines of one designed story under every order: Main asks, User 1
// answers half a second after displaying the question, User 2 gets the
// question late. Each line with its section's task and its instant.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/colour_guard.h"
#include "core/story/story.h"
#include "core/text/run_time.h"

namespace qvaro {
namespace {

// Plays one small story, a question from Main and an answer from User 1, under each of the five
// orders and compares every board line with a written list. The first two helpers build the
// messages and the plan, whose fixed travel times make User 2 get the answer before the question.
// The story's events then pass through linesOf, which flattens each to task, instant and text.
// Because the messages and the plan's times stay the same, the lists differ only by what each
// order does with them.
constexpr std::int64_t S = NanosPerSecond;

// The answer is tied to the question by line number, counted from 1, so it has no instant of its
// own. Its half second starts when User 1 displays the question: under most orders that is 1.0 s
// and the answer leaves at 1.5 s, but under agreed the display comes at 8.0 s and the answer
// leaves at 8.5 s.
std::vector<MessagesQueue> questionAndAnswer() {
    MessagesQueue question{IncomingMessage{"Q", "text"}, 0, 0};
    MessagesQueue answer{IncomingMessage{"A", "text"}, S / 2, 0};
    answer.sender = 1;
    answer.replyTo = 1;
    // With nothing extra on the way up, the answer needs 1 s to the sequencer: sent at 1.5 s,
    // received there at 2.5 s. Another value here would move the sequencer's lines from that point
    // on.
    answer.uplinkExtra = 0;
    return {question, answer};
}

// Only the order differs between calls. In copies the outer list follows the messages and the
// inner one the users, so it has to keep step with questionAndAnswer and with the user count. Each
// number is added to a travel time of 1 s: the 3 for User 2 makes the question take 4 s.
StoryPlan planFor(OrderName order) {
    StoryPlan plan;
    // The seed is fixed because the expected lines hold exact instants, so a run has to repeat
    // itself.
    plan.seed = 11;
    plan.users = 2;
    plan.order = order;
    // The question reaches User 1 after 1 s and User 2 after 4 s; the answer
    // reaches User 2 after 1 s (User 1 gets its own only from the sequencer).
    plan.copies = {{{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 3}},
                   {{CopyPlan::Kind::Fixed, 0}, {CopyPlan::Kind::Fixed, 0}}};
    return plan;
}

// "2 @1.5 text" : task, instant in tenths of a second, and the line.
std::vector<std::string> linesOf(const std::vector<RunEvent>& events) {
    std::vector<std::string> out;
    for (const RunEvent& e : events) {
        // Whole tenths by integer division: 1.5 s gives 15, written below as 15 / 10 = 1 and 15 %
        // 10 = 5. Anything finer is cut off, so instants less than a tenth apart can look the same
        // here.
        const std::int64_t tenths = e.instant / (S / 10);
        // Task 0 is Main, 1 the sequencer, and User n is task n + 1, so lines starting with "3"
        // belong to User 2.
        out.push_back(std::to_string(e.task) + " @" + std::to_string(tenths / 10) + "." +
                      std::to_string(tenths % 10) + " " + e.text);
    }
    return out;
}

TEST(OrderLines, EveryOrderTellsTheDesignedStoryInItsOwnWords) {
    // A named object, so that it lasts to the end of the test; the stories below are computed and
    // compared while it is alive.
    const ColourGuard colour(false);
    // The answer reaches User 2 at 2.5 s and the question at 4.0 s. None and fifo display the
    // answer at once, since fifo orders only messages of one sender and both are Own Seq 1. Causal
    // holds it, as clock 1,1,0 counts a message from Main that User 2 has not seen. Under the
    // sequencer the answer comes at 3.5 s as Seq 2 and waits for Seq 1. Agreed takes the larger of
    // proposals 1.1 and 1.2, so the question is displayed only after the final 1.2 arrives.
    const std::map<OrderName, std::vector<std::string>> expected{
        {OrderName::None,
         {
             "1 @0.0 NOT USED, Order none: copies go straight to the users, displayed as they "
             "arrive",
             "0 @0.0 SENT MESSAGE TO USER 1, Timestamp 100, Message 1, Type text, Q",
             "0 @0.0 SENT MESSAGE TO USER 2, Timestamp 100, Message 1, Type text, Q",
             "2 @1.0 RECEIVED AND DISPLAYED, Timestamp 101, Message 1 from Main, Type text, Q",
             "2 @1.5 SENT MESSAGE TO USER 2, Timestamp 101, Message 2, Type text, A",
             "2 @1.5 DISPLAYED OWN MESSAGE, Timestamp 101, Message 2, Type text, A",
             "3 @2.5 RECEIVED AND DISPLAYED, Timestamp 102, Message 2 from User 1, Type text, A",
             "3 @4.0 RECEIVED AND DISPLAYED, Timestamp 104, Message 1 from Main, Type text, Q",
         }},
        {OrderName::Fifo,
         {
             "1 @0.0 NOT USED, Order fifo: copies go straight to the users, who keep each sender's "
             "order",
             "0 @0.0 SENT MESSAGE TO USER 1, Timestamp 100, Message 1, Own Seq 1, Type text, Q",
             "0 @0.0 SENT MESSAGE TO USER 2, Timestamp 100, Message 1, Own Seq 1, Type text, Q",
             "2 @1.0 RECEIVED AND DISPLAYED, Timestamp 101, Message 1 from Main, Own Seq 1, Type "
             "text, Q",
             "2 @1.5 SENT MESSAGE TO USER 2, Timestamp 101, Message 2, Own Seq 1, Type text, A",
             "2 @1.5 DISPLAYED OWN MESSAGE, Timestamp 101, Message 2, Type text, A",
             "3 @2.5 RECEIVED AND DISPLAYED, Timestamp 102, Message 2 from User 1, Own Seq 1, Type "
             "text, A",
             "3 @4.0 RECEIVED AND DISPLAYED, Timestamp 104, Message 1 from Main, Own Seq 1, Type "
             "text, Q",
         }},
        {OrderName::Causal,
         {
             "1 @0.0 NOT USED, Order causal: copies go straight to the users, displayed after "
             "what they depend on",
             "0 @0.0 SENT MESSAGE TO USER 1, Timestamp 100, Message 1, Clock 1,0,0, Type text, Q",
             "0 @0.0 SENT MESSAGE TO USER 2, Timestamp 100, Message 1, Clock 1,0,0, Type text, Q",
             "2 @1.0 RECEIVED AND DISPLAYED, Timestamp 101, Message 1 from Main, Clock 1,0,0, Type "
             "text, Q",
             "2 @1.5 SENT MESSAGE TO USER 2, Timestamp 101, Message 2, Clock 1,1,0, Type text, A",
             "2 @1.5 DISPLAYED OWN MESSAGE, Timestamp 101, Message 2, Type text, A",
             "3 @2.5 RECEIVED AND HELD BACK, Timestamp 102, Message 2 from User 1, Clock 1,1,0, "
             "Type text, A",
             "3 @4.0 RECEIVED AND DISPLAYED, Timestamp 104, Message 1 from Main, Clock 1,0,0, Type "
             "text, Q",
             "3 @4.0 DISPLAY FROM BUFFER, Timestamp 104, Message 2 from User 1, Clock 1,1,0, Type "
             "text, A",
         }},
        {OrderName::Sequencer,
         {
             "0 @0.0 SENT MESSAGE, Timestamp 100, Type text, Q",
             "1 @0.0 RECEIVED MESSAGE, Timestamp 100, Type text, Q",
             "1 @0.0 SENT MESSAGE TO USER 1, Timestamp 100, Seq 1, Type text, Q",
             "1 @0.0 SENT MESSAGE TO USER 2, Timestamp 100, Seq 1, Type text, Q",
             "2 @1.0 RECEIVED MESSAGE AND DISPLAY, Timestamp 101, Seq 1, Type text, Q",
             "2 @1.5 SENT MESSAGE TO SEQUENCER, Timestamp 101, Type text, A",
             "1 @2.5 RECEIVED MESSAGE FROM USER 1, Timestamp 102, Type text, A",
             "1 @2.5 SENT MESSAGE TO USER 1, Timestamp 102, Seq 2, Type text, A",
             "1 @2.5 SENT MESSAGE TO USER 2, Timestamp 102, Seq 2, Type text, A",
             "2 @3.5 RECEIVED MESSAGE AND DISPLAY, Timestamp 103, Seq 2, Type text, A",
             "3 @3.5 RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp 103, Seq 2, Type text, A",
             "3 @4.0 RECEIVED MESSAGE AND DISPLAY, Timestamp 104, Seq 1, Type text, Q",
             "3 @4.0 DISPLAY FROM BUFFER, Timestamp 104, Seq 2, Type text, A",
         }},
        {OrderName::Agreed,
         {
             "1 @0.0 NOT USED, Order agreed: the users agree on every message's place by proposals",
             "0 @0.0 SENT MESSAGE TO USER 1, Timestamp 100, Message 1, Type text, Q",
             "0 @0.0 SENT MESSAGE TO USER 2, Timestamp 100, Message 1, Type text, Q",
             "2 @1.0 RECEIVED MESSAGE AND PROPOSED 1.1, Timestamp 101, Message 1, Type text, Q",
             "2 @1.0 SENT PROPOSAL 1.1 TO MAIN, Timestamp 101, Message 1",
             "0 @3.0 RECEIVED PROPOSAL 1.1 FROM USER 1, Timestamp 103, Message 1",
             "3 @4.0 RECEIVED MESSAGE AND PROPOSED 1.2, Timestamp 104, Message 1, Type text, Q",
             "3 @4.0 SENT PROPOSAL 1.2 TO MAIN, Timestamp 104, Message 1",
             "0 @7.0 RECEIVED PROPOSAL 1.2 FROM USER 2, Timestamp 107, Message 1",
             "0 @7.0 SENT FINAL 1.2 TO USER 1, Timestamp 107, Message 1",
             "0 @7.0 SENT FINAL 1.2 TO USER 2, Timestamp 107, Message 1",
             "2 @8.0 RECEIVED FINAL 1.2, Timestamp 108, Message 1",
             "2 @8.0 DISPLAY FROM BUFFER, Timestamp 108, Message 1, Priority 1.2, Type text, Q",
             "2 @8.5 SENT MESSAGE TO USER 2, Timestamp 108, Message 2, Type text, A",
             "2 @8.5 HELD OWN MESSAGE BACK, PROPOSED 2.1, Timestamp 108, Message 2, Type text, A",
             "3 @9.5 RECEIVED MESSAGE AND PROPOSED 2.2, Timestamp 109, Message 2, Type text, A",
             "3 @9.5 SENT PROPOSAL 2.2 TO USER 1, Timestamp 109, Message 2",
             "3 @11.0 RECEIVED FINAL 1.2, Timestamp 111, Message 1",
             "3 @11.0 DISPLAY FROM BUFFER, Timestamp 111, Message 1, Priority 1.2, Type text, Q",
             "2 @11.5 RECEIVED PROPOSAL 2.2 FROM USER 2, Timestamp 111, Message 2",
             "2 @11.5 SENT FINAL 2.2 TO USER 2, Timestamp 111, Message 2",
             "2 @11.5 AGREED 2.2, Timestamp 111, Message 2",
             "2 @11.5 DISPLAY FROM BUFFER, Timestamp 111, Message 2, Priority 2.2, Type text, A",
             "3 @16.5 RECEIVED FINAL 2.2, Timestamp 116, Message 2",
             "3 @16.5 DISPLAY FROM BUFFER, Timestamp 116, Message 2, Priority 2.2, Type text, A",
         }},
    };
    // Whole lists are compared, so an extra line, a missing one or two swapped at the same instant
    // fails. The check does not stop the loop: a failure under one order still lets the others
    // run, and the order's name tells them apart.
    for (const auto& [order, lines] : expected) {
        // The last argument is the timestamp at the story's start, to which whole seconds are
        // added: 1.5 s shows as 101 and 16.5 s as 116.
        EXPECT_EQ(linesOf(computeStory(questionAndAnswer(), planFor(order), 100)), lines)
            << orderNameText(order);
    }
}

}  // namespace
}  // namespace qvaro
