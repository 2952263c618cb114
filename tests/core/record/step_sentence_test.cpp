// Each step's sentence from the record's fields: the steps where the story is
// hardest to tell (a crash, a restart, catching up, a loss and its resend,
// agreement's proposals, a stuck user), and words typed by the person kept as
// values, never read as part of a pattern.
#include "core/record/step_sentence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"

namespace qvaro {
namespace {

// Tells the lesson under the given order and moves the record out of the local result. A lesson
// that can't be told adds a non-fatal failure carrying the error text and gives back an empty
// record. The caller then goes on: sentenceOf finds no step in it, and the case fails a second
// time at its own comparison.
RunRecord told(const std::string& lesson, OrderName order) {
    auto result = tellLesson(lesson, LessonTelling{order, 3});
    if (auto* record = std::get_if<RunRecord>(&result)) return std::move(*record);
    ADD_FAILURE() << std::get<std::string>(result);
    return {};
}

// A user's crash under the sequencer while it holds copy 2, with resends on.
const char* const CrashHolding =
    "seed 7\nrecover\n0 text One @0,4,0\n0 text Two @0,0,0\n1.5 crash u2\n3 restart u2\n"
    "1 text Three @0,0,0\n";
// User 2 loses the first sending of copy 2.
const char* const LostCopy =
    "seed 7\n0 text Hello @0,0,0\n0 text Gone @1,x,1\n1 image Cat @0,0,0\n";
// Under agreement User 3 is down while message 2 comes.
const char* const AgreedMissed =
    "seed 7\n0 text One @0,0,0\n1.5 crash u3\n0.5 text Two @0,0,0\n2 restart u3\n";
// Under agreement User 2 crashes while it gathers the proposals for its own message.
const char* const AgreedForgets =
    "users 3\nseed 7\n0 u2 text Mine\n0.5 crash u2\n0.5 restart u2\n1 u1 text Other\n";
// User 1 holds copies 2 to 7 while the video, copy 1, is on its way.
const char* const LongBuffer =
    "seed 7\n0 video A @0,0,0\n0 text B @0,0,0\n0 text C @0,0,0\n0 text D @0,0,0\n"
    "0 text E @0,0,0\n0 text F @0,0,0\n0 text G @0,0,0\n";
// The sequencer crashes with a standby beside it that takes over `how`.
std::string standbyLesson(const std::string& how) {
    // The word goes in right after "standby ", so "careful" gives the line "standby careful".
    // Seed, loss, messages and crash stay the same, so the two takeovers differ through this word
    // alone.
    return "seed 5\nloss 0.3\nstandby " + how +
           "\n0 text Hello\n0 u1+0 text Lunch?\n3 crash sequencer\n40 u2+0 image Photo\n";
}
// Serves two orders. Under agreement Main gathers the users' proposals for the question. Under
// causal order the 4 in the third place keeps the question from User 3 for longer than the answer
// takes, so User 3 gets "Yes" first and has to hold it back.
const char* const QuestionAnswer =
    "users 3\n0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n";

// One row of the table: the lesson to tell and its order, then task, kind and nth, which together
// pick a single event of the record, then the words expected for it. The lesson is an owned string
// because some rows build theirs at run time.
struct Case {
    const char* name;
    std::string lesson;
    OrderName order;
    TaskIndex task;
    EventKind kind;
    int nth;               // the how-manieth such event of the task, from 0
    std::string sentence;  // the whole sentence, or its start where the run's end follows
};

// Finds the wanted event by walking the record and returns the sentence at the same index, which
// relies on stepSentences giving one sentence per event in the record's order.
std::string sentenceOf(const RunRecord& record, TaskIndex task, EventKind kind, int nth) {
    const std::vector<StepSentence> sentences = stepSentences(record);
    EXPECT_EQ(sentences.size(), record.events.size());
    // The size check above doesn't stop the function, so the loop is bounded by both lists and
    // can't index past the shorter one.
    for (std::size_t i = 0; i < record.events.size() && i < sentences.size(); ++i) {
        if (record.events[i].task != task || record.events[i].kind != kind) continue;
        // The count goes down only on events that passed the filter above. With nth 1 the first
        // match compares 1 with 0 and leaves 0, and the second match returns.
        if (nth-- == 0) return sentenceText(sentences[i]);
    }
    // Begins like no expected sentence in the table, so a step that never happened fails its case
    // with a readable reason.
    return "(no such step)";
}

TEST(StepSentence, TellsTheHardStepsFromTheRecord) {
    // The first line, "seed 7" with its line end, is 7 characters long, so "recover" lands on a
    // line of its own straight after it. A seed of two digits would need 8 here, or the word would
    // be glued to the seed. The loss stays the same, so the two versions show how resends alone
    // change what is said of it.
    const std::string recovered = std::string(LostCopy).insert(7, "recover\n");
    const Case cases[] = {
        {"a crash loses the held copy and the timers", CrashHolding, OrderName::Sequencer,
         userTask(2), EventKind::Crashed, 0,
         "User 2 crashes: it loses its timers and the copy it held back, 2; it has displayed "
         "nothing yet. Until it restarts, whatever reaches it is lost."},
        {"a restart after losing a copy, with resends", CrashHolding, OrderName::Sequencer,
         userTask(2), EventKind::Restarted, 0,
         "User 2 restarts having displayed nothing yet; it will learn what it missed from the "
         "next copy or announcement."},
        {"the resend's wait runs from the copy that showed the gap", CrashHolding,
         OrderName::Sequencer, userTask(2), EventKind::ResendRequested, 0,
         "User 2 has waited 14.0 s for copy 2 since copy 3 arrived: it asks the sequencer to "
         "send it again."},
        {"caught up on the display that did it", CrashHolding, OrderName::Sequencer, userTask(2),
         EventKind::DisplayedFromBuffer, 0,
         "User 2 displays copy 3 from its buffer: every smaller number has been displayed. User "
         "2 has caught up since its restart: it has displayed every number it learnt of. End of "
         "the run."},
        {"a long buffer named in part", LongBuffer, OrderName::Sequencer, userTask(1),
         EventKind::DisplayedFromBuffer, 0,
         "User 1 displays copy 2 from its buffer: every smaller number has been displayed. Still "
         "held: 3, 4, 5 and 2 more; 3 leaves next."},
        {"a short buffer named whole", LongBuffer, OrderName::Sequencer, userTask(1),
         EventKind::DisplayedFromBuffer, 1,
         "User 1 displays copy 3 from its buffer: every smaller number has been displayed. Still "
         "held: 4, 5, 6 and 7; 4 leaves next."},
        {"a lost copy that will be asked for", recovered, OrderName::Sequencer, userTask(2),
         EventKind::CopyLost, 0, "Copy 2 for User 2 is lost on the way; User 2 will ask again."},
        {"a resend after learning the last number", recovered, OrderName::Sequencer, userTask(2),
         EventKind::ResendRequested, 0,
         "User 2 has waited 14.0 s for copy 2 since it learnt that the last number is 3: it "
         "asks the sequencer to send it again."},
        {"a lost copy without resends", LostCopy, OrderName::Sequencer, userTask(2),
         EventKind::CopyLost, 0, "Copy 2 for User 2 is lost on the way: it will never arrive."},
        {"stuck for a lost copy", LostCopy, OrderName::Sequencer, userTask(2), EventKind::Stuck, 0,
         "User 2 is stuck waiting for copy 2: nothing more can come. End of the run."},
        {"proposals counted as they come", QuestionAnswer, OrderName::Agreed, MainTask,
         EventKind::ProposalReceived, 1,
         "Main gets User 2\u2019s proposal 1.2 for \u201CQuestion?\u201D (2 of 3); the largest "
         "proposal will be the final priority."},
        {"agreement keeps the buffer at a crash", AgreedMissed, OrderName::Agreed, userTask(3),
         EventKind::Crashed, 0,
         "User 3 crashes: it keeps the messages it holds with their priorities, \u201COne\u201D "
         "1.3. Until it restarts, whatever reaches it is lost."},
        {"what reached a user while down is lost for good", AgreedMissed, OrderName::Agreed,
         userTask(3), EventKind::Restarted, 0,
         "User 3 restarts: it has the messages it holds and their priorities; 1 message reached "
         "it while it was down and is lost for good: no one sends it again."},
        {"a display names its final priority and what is still held", AgreedMissed,
         OrderName::Agreed, userTask(1), EventKind::DisplayedFromBuffer, 0,
         "User 1 displays \u201COne\u201D from its buffer: its priority 1.3 is final and the "
         "smallest it holds. Still held: \u201CTwo\u201D; \u201CTwo\u201D not final yet."},
        {"stuck for a proposal of a user that was down", AgreedMissed, OrderName::Agreed,
         userTask(1), EventKind::Stuck, 0,
         "User 1 is stuck, waiting for User 3's proposal; User 3 was down when message 2 came."},
        {"a sender forgets the proposals it gathered", AgreedForgets, OrderName::Agreed,
         userTask(2), EventKind::Crashed, 0,
         "User 2 crashes: it keeps the messages it holds with their priorities, \u201CMine\u201D "
         "1.2; it forgets the proposals it gathered for its own \u201CMine\u201D, which will "
         "never get its final priority. Until it restarts, whatever reaches it is lost."},
        {"a proposal after the sender forgot", AgreedForgets, OrderName::Agreed, userTask(2),
         EventKind::ProposalReceived, 0,
         "User 2 gets User 1\u2019s proposal 2.1 for \u201CMine\u201D, but it forgot the "
         "proposals it had gathered when it crashed: \u201CMine\u201D will never get a final "
         "priority."},
        {"a reply held for its question", QuestionAnswer, OrderName::Causal, userTask(3),
         EventKind::HeldBack, 0,
         "User 3 holds \u201CYes\u201D back: it has not yet displayed \u201CQuestion?\u201D, "
         "which \u201CYes\u201D answers."},
        {"a careless standby numbers on from what it saw", standbyLesson("careless"),
         OrderName::Sequencer, StandbyTask, EventKind::TakeoverStarted, 0,
         "The standby takes over, carelessly: it numbers on from "},
        {"a careful standby asks first", standbyLesson("careful"), OrderName::Sequencer,
         StandbyTask, EventKind::TakeoverStarted, 0,
         "The standby takes over, carefully: first it asks every user that is up what it "
         "holds from number "},
        {"a user's report to the standby", standbyLesson("careful"), OrderName::Sequencer,
         userTask(1), EventKind::ReportGiven, 0,
         "User 1 reports to the standby: it displayed up to number "},
    };
    for (const Case& c : cases) {
        // The rows share one comparison, so this name is what tells in a failure which row it was.
        SCOPED_TRACE(c.name);
        const std::string said = sentenceOf(told(c.lesson, c.order), c.task, c.kind, c.nth);
        // Compares as many bytes as the row gives, which lets a row end at "it numbers on from "
        // and leave the number open. Text beyond that length isn't compared, and a sentence
        // shorter than expected still fails.
        EXPECT_EQ(said.substr(0, c.sentence.size()), c.sentence);
    }
}

// Words as typed, even ones that look like a pattern's places or markup, come
// back whole and never become part of a pattern.
TEST(StepSentence, KeepsTypedWordsAsValues) {
    // Two places and a tag in one word: if it were taken into a pattern, both the search for the
    // tag and the count of places below would notice.
    const std::string odd = "{}<b>{}";
    const RunRecord record =
        told("users 2\n0 text " + odd + "\n0 u1 text x{}\n", OrderName::Causal);
    const std::vector<StepSentence> sentences = stepSentences(record);
    ASSERT_EQ(sentences.size(), record.events.size());
    bool named = false;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const StepSentence& s = sentences[i];
        EXPECT_EQ(s.pattern.find("<b>"), std::string::npos) << s.pattern;
        // Places and values must pair up one to one. The second message, "x{}", has no tag, so
        // this count is what catches it in a pattern: its braces would add a place that has no
        // value.
        std::size_t places = 0;
        // Steps on by 2, the length of "{}", so each place is counted once.
        for (std::size_t at = s.pattern.find("{}"); at != std::string::npos;
             at = s.pattern.find("{}", at + 2))
            ++places;
        EXPECT_EQ(places, s.values.size()) << s.pattern;
        // Looks for the word in its curly quotes after the values are filled in. If filling read
        // the inserted words again, the braces inside them would be replaced and the word wouldn't
        // come back whole. One such sentence is enough, since steps of the other message don't
        // quote this word.
        named = named || sentenceText(s).find("\u201C" + odd + "\u201D") != std::string::npos;
    }
    // Without this the test would pass even if no sentence quoted the word.
    EXPECT_TRUE(named);
}

// Every step of every example under every order has its sentence, each place of
// its pattern filled.
TEST(StepSentence, EveryStepOfEveryExampleIsTold) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t steps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        // Binary mode hands the line ends to the lesson reader just as they stand in the file, on
        // every platform.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (OrderName order : AllOrders) {
            auto result = tellLesson(text, LessonTelling{order, 3});
            // An example that can't be told under this order is passed over, not failed; the floor
            // on the step count at the end keeps this from hiding that nothing was told.
            if (!std::holds_alternative<RunRecord>(result)) continue;
            const RunRecord& record = std::get<RunRecord>(result);
            const std::vector<StepSentence> sentences = stepSentences(record);
            // Ends the whole test on a mismatch, because the loop below uses one index for both
            // lists.
            ASSERT_EQ(sentences.size(), record.events.size());
            for (std::size_t i = 0; i < sentences.size(); ++i) {
                const std::string said = sentenceText(sentences[i]);
                // No kind of event falls back to its bare name.
                EXPECT_EQ(said.find(std::string(": ") + eventKindName(record.events[i].kind) + "."),
                          std::string::npos)
                    << said;
                // A floor in bytes against empty or cut-off sentences; it says nothing about the
                // wording.
                EXPECT_GT(said.size(), 20u);
                ++steps;
            }
        }
    }
    // Each event counts once per example and order. The floor makes the test fail if the folder
    // holds no lessons or nearly all of them were passed over, when the loops above would have
    // checked little or nothing.
    EXPECT_GT(steps, 500u);
}

}  // namespace
}  // namespace qvaro
