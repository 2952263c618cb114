// Processes that crash, told as stories: what a down process loses, what a
// restarted one keeps, and what each order does about it, checked from the
// board lines and the verdicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/record/summary.h"
#include "core/record/verdict.h"
#include "core/scenario/scenario_file.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

struct Told {
    RunRecord record;
    std::vector<std::string> lines;  // "TASK: text", in the story's order
};

Told tell(const std::string& text, OrderName order, bool recover = false, int users = 3) {
    auto parsed = parseScenario(text, users);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    Told told;
    if (!std::holds_alternative<Scenario>(parsed)) return told;
    const Scenario& scenario = std::get<Scenario>(parsed);
    StoryPlan plan;
    plan.seed = 7;
    plan.users = users;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    plan.recover = recover;
    plan.order = order;
    told.record.info.users = users;
    told.record.info.order = order;
    told.record.info.recover = recover;
    told.record.info.faults = scenario.faults;
    for (const MessagesQueue& m : scenario.messages) {
        told.record.info.messages.push_back({m.incomingMessage.messageType,
                                             m.incomingMessage.message, m.waitDuration, m.sender,
                                             m.replyTo});
    }
    told.record.events = computeRunTimeStory(scenario.messages, plan);
    for (const RunEvent& e : told.record.events)
        told.lines.push_back(std::to_string(e.task) + ": " + e.text);
    return told;
}

// A lesson with its setup lines ("seed 1", "users 2", "recover", "resend-after 2").
Told tellLesson(const std::string& text, OrderName order) {
    std::vector<SetupLine> setup;
    parseScenario(text, MaxUserCount, &setup);
    int users = 3;
    std::uint64_t seed = 7;
    bool recover = false;
    std::int64_t resendAfter = 14 * NanosPerSecond;
    for (const SetupLine& line : setup) {
        if (line.name == "users") users = std::stoi(line.value);
        if (line.name == "seed") seed = std::stoull(line.value);
        if (line.name == "recover") recover = true;
        if (line.name == "resend-after")
            resendAfter = static_cast<std::int64_t>(std::stod(line.value) * NanosPerSecond);
    }
    auto parsed = parseScenario(text, users);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    Told told;
    if (!std::holds_alternative<Scenario>(parsed)) return told;
    const Scenario& scenario = std::get<Scenario>(parsed);
    StoryPlan plan;
    plan.seed = seed;
    plan.users = users;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    plan.recover = recover && order == OrderName::Sequencer;
    plan.resendAfter = resendAfter;
    plan.order = order;
    told.record.info.users = users;
    told.record.info.order = order;
    told.record.info.recover = plan.recover;
    told.record.info.faults = scenario.faults;
    told.record.info.seed = seed;
    for (const MessagesQueue& m : scenario.messages) {
        told.record.info.messages.push_back({m.incomingMessage.messageType,
                                             m.incomingMessage.message, m.waitDuration, m.sender,
                                             m.replyTo});
    }
    told.record.events = computeRunTimeStory(scenario.messages, plan);
    for (const RunEvent& e : told.record.events)
        told.lines.push_back(std::to_string(e.task) + ": " + e.text);
    return told;
}

bool has(const Told& told, const std::string& line) {
    return std::find(told.lines.begin(), told.lines.end(), line) != told.lines.end();
}

std::string dump(const Told& told) {
    std::string out;
    for (const std::string& line : told.lines) out += line + "\n";
    return out;
}

// User 2 is down from 2 s to 6 s; B's copy reaches it at 5 s.
const std::string UserDown =
    "0 text A @0,0,0\n2 crash u2\n1 text B @0,1,0\n3 restart u2\n1 text C\n";

struct Case {
    const char* name;
    std::string text;
    OrderName order;
    bool recover;
    std::vector<std::string> lines;  // each among the story's lines ("TASK: text")
    bool complete;
    std::string progress;  // the progress sentence
};

TEST(CrashStory, EachOrderDoesWhatItCanAboutACrash) {
    const std::vector<Case> cases{
        {"sequencer-recovers",
         UserDown,
         OrderName::Sequencer,
         true,
         {"3: CRASHED, at 2.0 s", "3: LOST WHILE DOWN, at 5.0 s, Seq 2, Type text, B",
          "3: RESTARTED, at 6.0 s"},
         true,
         "Progress complete: every user displayed all 3 messages."},
        {"sequencer-waits-for-ever",
         UserDown,
         OrderName::Sequencer,
         false,
         {"3: LOST WHILE DOWN, at 5.0 s, Seq 2, Type text, B"},
         false,
         "Progress stopped: User 2 after 1 of 3 messages, waiting for message 2, which came "
         "while User 2 was down."},
        {"fifo-holds-back-for-ever",
         UserDown,
         OrderName::Fifo,
         false,
         {"3: LOST WHILE DOWN, at 5.0 s, Message 2 from Main, Type text, B",
          "3: STUCK, held back: Message 3"},
         false,
         "Progress stopped: User 2 after 1 of 3 messages, waiting for message 2, which came "
         "while User 2 was down."},
        {"agreed-blocks-everyone",
         "0 text A @0,0,0\n2 crash u2\n1 text B\n",
         OrderName::Agreed,
         false,
         {"2: STUCK, held back: Message 2; waiting for User 2's proposal; User 2 is down"},
         false,
         "Progress stopped: User 1 after 1 of 2 messages, waiting for message 2: waiting for "
         "User 2's proposal; User 2 is down; User 2 after 0 of 2 messages, down since 2.0 s; "
         "User 3 after 1 of 2 messages, waiting for message 2: waiting for User 2's proposal; "
         "User 2 is down."},
        {"agreed-sender-forgets-its-ballot",
         "0 u1 text A\n0.5 crash u1\n2 restart u1\n",
         OrderName::Agreed,
         false,
         {"3: STUCK, held back: Message 1; waiting for Message 1's final priority; User 1 "
          "crashed before announcing it"},
         false,
         ""},
        {"sequencer-crash-stops-everyone",
         "0 text A @0,0,0\n1 crash sequencer\n1 text B\n",
         OrderName::Sequencer,
         true,
         {"1: CRASHED, at 1.0 s", "1: LOST WHILE DOWN, at 2.0 s, Message from Main, Type text, B"},
         false,
         "Progress stopped: the sequencer has been down since 1.0 s; User 1 after 1 of 2 "
         "messages, waiting for more (it cannot know message 2 was sent); User 2 after 1 of 2 "
         "messages, waiting for more (it cannot know message 2 was sent); User 3 after 1 of 2 "
         "messages, waiting for more (it cannot know message 2 was sent)."},
        {"a-down-user-sends-nothing",
         "0 text A\n1 crash u3\n1 u3 image Photo\n",
         OrderName::Causal,
         false,
         {"4: NOT SENT, User 3 was down, Type image, Photo"},
         false,
         "Progress stopped: User 3 after 0 of 1 message, down since 1.0 s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Told told = tell(c.text, c.order, c.recover);
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(has(told, line)) << line << "\n" << dump(told);
        }
        const Verdict verdict = judgeRun(told.record);
        EXPECT_EQ(verdict.progress.complete, c.complete) << dump(told);
        if (!c.progress.empty()) {
            EXPECT_EQ(progressSentence(verdict), c.progress);
        }
    }
}

TEST(CrashStory, ADownProcessTakesNothingInAndForgetsItsTimers) {
    // User 2 loses copy 1 and starts waiting for it at 2 s (copy 2 held back); it
    // crashes before its timer runs out, so no request comes from it until the
    // heartbeat after its restart tells it the last number again.
    const Told told = tell("0 text A @0,x,0\n1 text B @0,0,0\n2 crash u2\n20 restart u2\n",
                           OrderName::Sequencer, true);
    std::int64_t crash = -1, restart = -1;
    for (const RunEvent& e : told.record.events) {
        if (e.task != userTask(2)) continue;
        if (e.kind == EventKind::Crashed) crash = e.instant;
        if (e.kind == EventKind::Restarted) restart = e.instant;
        if (crash >= 0 && restart < 0 && e.kind != EventKind::Crashed) {
            EXPECT_TRUE(e.kind == EventKind::LostAtDown || e.kind == EventKind::CopyLost)
                << e.text << "\n"
                << dump(told);
        }
    }
    ASSERT_GE(crash, 0);
    ASSERT_GT(restart, crash);
    EXPECT_TRUE(judgeRun(told.record).progress.complete) << dump(told);
}

TEST(CrashStory, AReplyWaitingOutItsPauseIsLostWithTheCrash) {
    // User 2 displays A at 1 s and would answer 5 s later; it is down at 2 s and
    // back at 3 s, but the pause it was waiting out went with the crash.
    const Told told = tell("0 text A @0,0,0\nre 1 5 u2 text Yes\n2 crash u2\n1 restart u2\n",
                           OrderName::Sequencer);
    EXPECT_TRUE(has(told, "3: NOT SENT, User 2 was down, Type text, Yes")) << dump(told);
    const Verdict verdict = judgeRun(told.record);
    EXPECT_EQ(verdict.progress.messages, 1U);
    EXPECT_EQ(notSentSentence(verdict), "Not sent: message No. 2 (User 2 was down).");
}

// What the story and its verdicts must say of lessons a sharp student would
// check by hand: each line among the board's (or, starting with "!", absent
// from it) and each sentence within one of the summary's lines.
struct TruthCase {
    const char* name;
    std::string lesson;
    std::vector<OrderName> orders;
    std::vector<std::string> lines;
    std::vector<std::string> sentences;
};

const std::vector<OrderName> Direct{OrderName::None, OrderName::Fifo, OrderName::Causal};
const std::vector<OrderName> Every{OrderName::None, OrderName::Fifo, OrderName::Causal,
                                   OrderName::Sequencer, OrderName::Agreed};

TEST(CrashStory, TellsOnlyWhatHappened) {
    const std::vector<TruthCase> cases{
        // A reply to a message never sent is not sent either, and is not counted.
        {"reply-to-a-message-never-sent",
         "seed 1\nusers 2\n0 crash u1\n0 u1 text A @0,0\nre 1 1 u2 text R @0,0\n1 restart "
         "u1\n0 text M @0,0\n",
         Every,
         {"3: NOT SENT, answers a message never sent, Type text, R"},
         {"Run: 1 message in ", "Progress complete: every user displayed all 1 message.",
          // By line, whatever kind each is: as the diagram's notes name them.
          "Not sent: message No. 1 (User 1 was down); reply No. 2 (it answers a message never "
          "sent)."}},
        // At one instant the crash goes first, wherever its line stands among the
        // others due then: the reply due at 1.0 s is not sent in either lesson.
        {"crash-line-after-an-unrelated-line",
         "seed 1\nusers 2\n0 u1 text A @0,0\nre 1 1 u1 text R @0,0\n1 text M @0,0\n0 crash u1\n",
         Direct,
         {"2: NOT SENT, User 1 was down, Type text, R",
          "!2: DISPLAYED OWN MESSAGE, at 1.0 s, "
          "Message 2, Type text, R"},
         {"Not sent: message No. 2 (User 1 was down)."}},
        {"crash-line-before-an-unrelated-line",
         "seed 1\nusers 2\n0 u1 text A @0,0\nre 1 1 u1 text R @0,0\n1 crash u1\n0 text M @0,0\n",
         Direct,
         {"2: NOT SENT, User 1 was down, Type text, R"},
         {"Not sent: message No. 2 (User 1 was down)."}},
        // A restart goes before a message its user sends at the same instant, and
        // before a copy that reaches it then.
        {"restart-before-a-send-and-an-arrival",
         "seed 1\nusers 2\n0 crash u1\n0 text A @0,0\n1 u1 text B @0,0\n0 restart u1\n",
         {OrderName::Fifo},
         {"2: RESTARTED, at 1.0 s",
          "2: RECEIVED AND DISPLAYED, at 1.0 s, Message 1 from Main, Own Seq 1, Type text, A",
          "2: DISPLAYED OWN MESSAGE, at 1.0 s, Message 2, Type text, B"},
         {"Progress complete: every user displayed all 2 messages."}},
        // A copy that arrives at the crash's instant is lost there.
        {"crash-before-an-arrival",
         "seed 1\nusers 2\n0 text A @0,0\n1 crash u1\n",
         {OrderName::Fifo},
         {"2: LOST WHILE DOWN, at 1.0 s, Message 1 from Main, Type text, A"},
         {"Progress stopped: User 1 after 0 of 1 message, down since 1.0 s."}},
        // A message never sent is no sending: it breaks no later verdict of its sender.
        {"unsent-message-breaks-no-order",
         "seed 1\nusers 2\n0 text A @0,0\n0 crash u1\n1 u1 text B @0,0\n1 restart u1\n1 u1 "
         "text C @0,0\n",
         {OrderName::Fifo, OrderName::Causal, OrderName::Sequencer},
         {"2: NOT SENT, User 1 was down, Type text, B"},
         {"Sender order held", "Causal order held", "Not sent: message No. 2 (User 1 was down)."}},
        // With the sequencer down, a user with a gap still waits and asks as ever:
        // it cannot know the sequencer is down. Its request is lost there, and the
        // story ends when asking again is all that could happen.
        {"users-ask-a-down-sequencer",
         "seed 1\nusers 2\nrecover\nresend-after 2\n0 text A @0,x\n0 text B @4,4\n1 crash "
         "sequencer\n",
         {OrderName::Sequencer},
         {"3: RECEIVED MESSAGE AND ADDED TO BUFFER, at 5.0 s, Seq 2, Type text, B",
          "3: REQUEST RESEND, at 7.0 s, Seq 1", "3: REQUEST RESEND, at 9.0 s, Seq 1",
          "1: LOST WHILE DOWN, at 11.0 s, Request for Seq 1 from User 2",
          "!3: REQUEST RESEND, at 11.0 s, Seq 1", "3: STUCK, waiting for Seq 1, held back: Seq 2"},
         {"Run: 2 messages in 11.0 s"}},
        // A line not sent leaves the sequencer's number at the last line that is:
        // every user learns it at once, not from the heartbeat later.
        {"last-number-after-a-line-not-sent",
         "seed 1\nusers 2\nrecover\n0 text A @0,x\n1 crash u1\n0 u1 text B\n",
         {OrderName::Sequencer},
         {"1: SENT LAST SEQ 1 TO USER 2, at 1.0 s", "3: RECEIVED LAST SEQ 1, at 5.0 s"},
         {}},
        // The reason a user is blocked is given of the message it waits for, in
        // a sentence's words.
        {"agreed-reason-of-the-message-waited-for",
         "seed 1\n0 text A @0,0,0\n0.5 crash u2\n1 restart u2\n",
         {OrderName::Agreed},
         {"2: STUCK, held back: Message 1; waiting for User 2's proposal; User 2 was down when "
          "Message 1 came"},
         {"User 1 after 0 of 1 message, waiting for message 1: waiting for User 2's proposal; "
          "User 2 was down when message 1 came"}},
        {"missed-while-down-without-knowing",
         "seed 1\nusers 2\n0 text A @0,0\n0 crash u1\n1 u1 text B @0,0\n1 restart u1\n1 u1 "
         "text C @0,0\n",
         {OrderName::Fifo, OrderName::Causal},
         {},
         {"Progress stopped: User 1 after 1 of 2 messages, waiting for more: message 1 came "
          "while User 1 was down."}},
        // A user knows of the message it sent itself, lost at the down sequencer.
        {"own-message-lost-at-the-sequencer",
         "seed 1\nusers 2\n0 text A @0,0\n0 u1 text B @0,0\n0.5 crash sequencer\n",
         {OrderName::Sequencer},
         {"1: LOST WHILE DOWN, at 3.0 s, Message from User 1, Type text, B"},
         {"Progress stopped: the sequencer has been down since 0.5 s; User 1 after 1 of 2 "
          "messages, waiting for message 2; User 2 after 1 of 2 messages, waiting for more (it "
          "cannot know message 2 was sent)."}},
        // A reply to a message sent and lost at the down sequencer answers a
        // message that was sent.
        {"reply-to-a-message-lost-at-the-sequencer",
         "seed 1\nusers 2\n0 crash sequencer\n0 text A @0,0\nre 1 1 u2 text R @0,0\n",
         {OrderName::Sequencer},
         {"1: LOST WHILE DOWN, at 0.0 s, Message from Main, Type text, A",
          "3: NOT SENT, never displayed message 1, Type text, R"},
         {"Not sent: reply No. 2 (User 2 never displayed message 1)."}},
        // "Message N" is line No. N everywhere; a sequence number is "Seq N".
        {"messages-by-line-under-the-sequencer",
         "seed 1\nusers 2\n0 u1 video V @0,0\n0 text T @0,x\n",
         {OrderName::Sequencer},
         {"3: STUCK, waiting for Seq 1, held back: Seq 2"},
         {"User 2 after 0 of 2 messages, waiting for message 2."}},
        // One crash, one time: the run line writes it as the board and the verdict do.
        {"crash-time-written-alike",
         "seed 1\n0 text A\n0.125 crash u1\n",
         {OrderName::Sequencer},
         {"2: CRASHED, at 0.125 s"},
         {"crashes: User 1 at 0.125 s.", "User 1 after 0 of 1 message, down since 0.125 s."}},
        // A crash line after the last display is the story's last step: told.
        {"crash-after-the-last-display",
         "seed 1\n0 text A\n5000 crash u1\n",
         Every,
         {"2: CRASHED, at 5000.0 s"},
         {"Run: 1 message in 5000.0 s", "Progress complete: every user displayed all 1 message."}},
        // Under agreed a user that restarts goes on to later messages while the
        // others stay blocked at the one that came while it was down.
        {"agreed-restarted-user-goes-on",
         "seed 7\n0 text Hello @0,0,0\n2 crash u2\n1 image Photo @0,0,0\n6 restart u2\n1 text "
         "Bye @0,0,0\n",
         {OrderName::Agreed},
         {},
         {"User 1 after 1 of 3 messages, waiting for message 2: waiting for User 2's proposal; "
          "User 2 was down when message 2 came; User 2 after 2 of 3 messages, waiting for more: "
          "message 2 came while User 2 was down;"}},
    };
    for (const TruthCase& c : cases) {
        for (const OrderName order : c.orders) {
            SCOPED_TRACE(std::string(c.name) + " under " + std::string(orderNameText(order)));
            const Told told = tellLesson(c.lesson, order);
            for (const std::string& line : c.lines) {
                if (line.starts_with("!")) {
                    EXPECT_FALSE(has(told, line.substr(1))) << line << "\n" << dump(told);
                } else {
                    EXPECT_TRUE(has(told, line)) << line << "\n" << dump(told);
                }
            }
            std::string summary;
            for (const SummaryLine& line : summaryLines(told.record)) summary += line.text + "\n";
            for (const std::string& sentence : c.sentences)
                EXPECT_NE(summary.find(sentence), std::string::npos) << sentence << "\n"
                                                                     << summary << dump(told);
        }
    }
}

}  // namespace
}  // namespace qvaro
