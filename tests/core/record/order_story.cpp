/*
 * Builds run records for tests in two ways. The hand-written stories are tables of rows, one per
 * event, which storyOf turns into a RunRecord, filling the messages' words into each row's text
 * through withWords. The computed ones parse a scenario text and run it through compareOrders. The
 * tables fix the expected events independently of the protocols, so their row order, seconds and
 * wording have to be kept in step with what the program records.
 */
#include "core/record/order_story.h"

#include <cstdint>
#include <span>
#include <variant>

#include "core/scenario/scenario_file.h"

namespace qvaro::test {
namespace {

// One event of a hand-written story. The rows stand in record order, which also settles the order
// of events within the same second.
struct StoryRow {
    // 0 is Main, 1 the sequencer, and a user's task is the user's number plus 1, so User 3 acts as
    // task 4.
    TaskIndex task;
    EventKind kind;
    // The other party of a send or of a received proposal, with 0 for Main, and the acting user
    // itself for a display, a held message or a received final.
    int user;
    // The message's line counted from 1, or 0 where the event concerns no message.
    std::uint64_t line;
    int seconds;
    const char* text;        // @Q stands for the question's word, @A for the answer's
    Priority priority = {};  // what an agreement's event names
};

using K = EventKind;

// Nothing is held back here: User 3 displays the answer at 3 s and the question only at 5 s, while
// Users 1 and 2 show the question first.
const StoryRow NoneRows[] = {
    {0, K::CopySent, 1, 1, 0, "SENT MESSAGE TO USER 1, Message 1, Type text, @Q"},
    {0, K::CopySent, 2, 1, 0, "SENT MESSAGE TO USER 2, Message 1, Type text, @Q"},
    {0, K::CopySent, 3, 1, 0, "SENT MESSAGE TO USER 3, Message 1, Type text, @Q"},
    {1, K::SequencerUnused, 0, 0, 0,
     "NOT USED, Order none: every copy goes straight to its user and is displayed as it arrives"},
    {2, K::Displayed, 1, 1, 1, "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Type text, @Q"},
    {3, K::Displayed, 2, 1, 1, "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Type text, @Q"},
    {2, K::CopySent, 2, 2, 2, "SENT MESSAGE TO USER 2, Message 2, Type text, @A"},
    {2, K::CopySent, 3, 2, 2, "SENT MESSAGE TO USER 3, Message 2, Type text, @A"},
    {2, K::DisplayedOwn, 1, 2, 2, "DISPLAYED OWN MESSAGE, Message 2, Type text, @A"},
    {3, K::Displayed, 2, 2, 3,
     "RECEIVED MESSAGE AND DISPLAY, Message 2, From User 1, Type text, @A"},
    {4, K::Displayed, 3, 2, 3,
     "RECEIVED MESSAGE AND DISPLAY, Message 2, From User 1, Type text, @A"},
    {4, K::Displayed, 3, 1, 5, "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Type text, @Q"},
};
// The same events at the same seconds as without an order; only the texts differ. Own Seq counts
// each sender's messages separately, so Main's question and User 1's answer are both number 1, and
// User 3 has no reason to hold the answer back.
const StoryRow FifoRows[] = {
    {0, K::CopySent, 1, 1, 0, "SENT MESSAGE TO USER 1, Message 1, Own Seq 1, Type text, @Q"},
    {0, K::CopySent, 2, 1, 0, "SENT MESSAGE TO USER 2, Message 1, Own Seq 1, Type text, @Q"},
    {0, K::CopySent, 3, 1, 0, "SENT MESSAGE TO USER 3, Message 1, Own Seq 1, Type text, @Q"},
    {1, K::SequencerUnused, 0, 0, 0,
     "NOT USED, Order fifo: every copy goes straight to its user, who keeps each sender's own "
     "order"},
    {2, K::Displayed, 1, 1, 1,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Own Seq 1, Type text, @Q"},
    {3, K::Displayed, 2, 1, 1,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Own Seq 1, Type text, @Q"},
    {2, K::CopySent, 2, 2, 2, "SENT MESSAGE TO USER 2, Message 2, Own Seq 1, Type text, @A"},
    {2, K::CopySent, 3, 2, 2, "SENT MESSAGE TO USER 3, Message 2, Own Seq 1, Type text, @A"},
    {2, K::DisplayedOwn, 1, 2, 2, "DISPLAYED OWN MESSAGE, Message 2, Type text, @A"},
    {3, K::Displayed, 2, 2, 3,
     "RECEIVED MESSAGE AND DISPLAY, Message 2, From User 1, Own Seq 1, Type text, @A"},
    {4, K::Displayed, 3, 2, 3,
     "RECEIVED MESSAGE AND DISPLAY, Message 2, From User 1, Own Seq 1, Type text, @A"},
    {4, K::Displayed, 3, 1, 5,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Own Seq 1, Type text, @Q"},
};
// The clock has one place for Main and one for each user. User 1 had displayed the question before
// answering, so the answer carries (1,1,0,0). At 3 s User 3 has displayed nothing from Main, so it
// holds the answer, and at 5 s the question is displayed first and then releases it.
const StoryRow CausalRows[] = {
    {0, K::CopySent, 1, 1, 0, "SENT MESSAGE TO USER 1, Message 1, Clock (1,0,0,0), Type text, @Q"},
    {0, K::CopySent, 2, 1, 0, "SENT MESSAGE TO USER 2, Message 1, Clock (1,0,0,0), Type text, @Q"},
    {0, K::CopySent, 3, 1, 0, "SENT MESSAGE TO USER 3, Message 1, Clock (1,0,0,0), Type text, @Q"},
    {1, K::SequencerUnused, 0, 0, 0,
     "NOT USED, Order causal: every copy goes straight to its user, who displays it after "
     "everything it depends on"},
    {2, K::Displayed, 1, 1, 1,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Clock (1,0,0,0), Type text, @Q"},
    {3, K::Displayed, 2, 1, 1,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Clock (1,0,0,0), Type text, @Q"},
    {2, K::CopySent, 2, 2, 2, "SENT MESSAGE TO USER 2, Message 2, Clock (1,1,0,0), Type text, @A"},
    {2, K::CopySent, 3, 2, 2, "SENT MESSAGE TO USER 3, Message 2, Clock (1,1,0,0), Type text, @A"},
    {2, K::DisplayedOwn, 1, 2, 2, "DISPLAYED OWN MESSAGE, Message 2, Type text, @A"},
    {3, K::Displayed, 2, 2, 3,
     "RECEIVED MESSAGE AND DISPLAY, Message 2, From User 1, Clock (1,1,0,0), Type text, @A"},
    {4, K::HeldBack, 3, 2, 3,
     "RECEIVED MESSAGE AND ADDED TO BUFFER, Message 2, From User 1, Clock (1,1,0,0), Type text, "
     "@A"},
    {4, K::Displayed, 3, 1, 5,
     "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Clock (1,0,0,0), Type text, @Q"},
    {4, K::DisplayedFromBuffer, 3, 2, 5,
     "DISPLAY FROM BUFFER, Message 2, From User 1, Clock (1,1,0,0), Type text, @A"},
};
// A priority reads as number.user, and the largest proposal becomes final: 1.1, 1.2 and 1.3 give
// 1.3 for the question, and 2.1, 2.2 and 2.3 give 2.3 for the answer. The sender of the answer
// proposes too, but without a ProposalSent row, as its own proposal needs no sending. User 2 gets
// the question's final only at 14 s, when it already holds the answer, yet it still displays the
// question first, as 1.3 comes before 2.2.
const StoryRow AgreedRows[] = {
    {0, K::CopySent, 1, 1, 0, "SENT MESSAGE TO USER 1, Message 1, Type text, @Q"},
    {0, K::CopySent, 2, 1, 0, "SENT MESSAGE TO USER 2, Message 1, Type text, @Q"},
    {0, K::CopySent, 3, 1, 0, "SENT MESSAGE TO USER 3, Message 1, Type text, @Q"},
    {1, K::SequencerUnused, 0, 0, 0,
     "NOT USED, Order agreed: the users agree on every message's place by proposals"},
    {2,
     K::HeldBack,
     1,
     1,
     1,
     "RECEIVED MESSAGE AND PROPOSED 1.1, Message 1, Type text, @Q",
     {1, 1}},
    {2, K::ProposalSent, 0, 1, 1, "SENT PROPOSAL 1.1 TO MAIN, Message 1", {1, 1}},
    {3,
     K::HeldBack,
     2,
     1,
     1,
     "RECEIVED MESSAGE AND PROPOSED 1.2, Message 1, Type text, @Q",
     {1, 2}},
    {3, K::ProposalSent, 0, 1, 1, "SENT PROPOSAL 1.2 TO MAIN, Message 1", {1, 2}},
    {0, K::ProposalReceived, 1, 1, 3, "RECEIVED PROPOSAL 1.1 FROM USER 1, Message 1", {1, 1}},
    {4,
     K::HeldBack,
     3,
     1,
     5,
     "RECEIVED MESSAGE AND PROPOSED 1.3, Message 1, Type text, @Q",
     {1, 3}},
    {4, K::ProposalSent, 0, 1, 5, "SENT PROPOSAL 1.3 TO MAIN, Message 1", {1, 3}},
    {0, K::ProposalReceived, 2, 1, 6, "RECEIVED PROPOSAL 1.2 FROM USER 2, Message 1", {1, 2}},
    {0, K::ProposalReceived, 3, 1, 9, "RECEIVED PROPOSAL 1.3 FROM USER 3, Message 1", {1, 3}},
    {0, K::FinalSent, 1, 1, 9, "SENT FINAL 1.3 TO USER 1, Message 1", {1, 3}},
    {0, K::FinalSent, 2, 1, 9, "SENT FINAL 1.3 TO USER 2, Message 1", {1, 3}},
    {0, K::FinalSent, 3, 1, 9, "SENT FINAL 1.3 TO USER 3, Message 1", {1, 3}},
    {2, K::FinalReceived, 1, 1, 10, "RECEIVED FINAL 1.3, Message 1", {1, 3}},
    {2,
     K::DisplayedFromBuffer,
     1,
     1,
     10,
     "DISPLAY FROM BUFFER, Message 1, Priority 1.3, Type text, @Q",
     {1, 3}},
    {4, K::FinalReceived, 3, 1, 10, "RECEIVED FINAL 1.3, Message 1", {1, 3}},
    {4,
     K::DisplayedFromBuffer,
     3,
     1,
     10,
     "DISPLAY FROM BUFFER, Message 1, Priority 1.3, Type text, @Q",
     {1, 3}},
    {2, K::CopySent, 2, 2, 11, "SENT MESSAGE TO USER 2, Message 2, Type text, @A"},
    {2, K::CopySent, 3, 2, 11, "SENT MESSAGE TO USER 3, Message 2, Type text, @A"},
    {2,
     K::HeldBack,
     1,
     2,
     11,
     "HELD OWN MESSAGE BACK, PROPOSED 2.1, Message 2, Type text, @A",
     {2, 1}},
    {3,
     K::HeldBack,
     2,
     2,
     12,
     "RECEIVED MESSAGE AND PROPOSED 2.2, Message 2, Type text, @A",
     {2, 2}},
    {3, K::ProposalSent, 1, 2, 12, "SENT PROPOSAL 2.2 TO USER 1, Message 2", {2, 2}},
    {4,
     K::HeldBack,
     3,
     2,
     12,
     "RECEIVED MESSAGE AND PROPOSED 2.3, Message 2, Type text, @A",
     {2, 3}},
    {4, K::ProposalSent, 1, 2, 12, "SENT PROPOSAL 2.3 TO USER 1, Message 2", {2, 3}},
    {2, K::ProposalReceived, 3, 2, 13, "RECEIVED PROPOSAL 2.3 FROM USER 3, Message 2", {2, 3}},
    {2, K::ProposalReceived, 2, 2, 14, "RECEIVED PROPOSAL 2.2 FROM USER 2, Message 2", {2, 2}},
    {2, K::FinalSent, 2, 2, 14, "SENT FINAL 2.3 TO USER 2, Message 2", {2, 3}},
    {2, K::FinalSent, 3, 2, 14, "SENT FINAL 2.3 TO USER 3, Message 2", {2, 3}},
    {2, K::FinalReceived, 1, 2, 14, "AGREED 2.3, Message 2", {2, 3}},
    {2,
     K::DisplayedFromBuffer,
     1,
     2,
     14,
     "DISPLAY FROM BUFFER, Message 2, Priority 2.3, Type text, @A",
     {2, 3}},
    {3, K::FinalReceived, 2, 1, 14, "RECEIVED FINAL 1.3, Message 1", {1, 3}},
    {3,
     K::DisplayedFromBuffer,
     2,
     1,
     14,
     "DISPLAY FROM BUFFER, Message 1, Priority 1.3, Type text, @Q",
     {1, 3}},
    {4, K::FinalReceived, 3, 2, 16, "RECEIVED FINAL 2.3, Message 2", {2, 3}},
    {4,
     K::DisplayedFromBuffer,
     3,
     2,
     16,
     "DISPLAY FROM BUFFER, Message 2, Priority 2.3, Type text, @A",
     {2, 3}},
    {3, K::FinalReceived, 2, 2, 19, "RECEIVED FINAL 2.3, Message 2", {2, 3}},
    {3,
     K::DisplayedFromBuffer,
     2,
     2,
     19,
     "DISPLAY FROM BUFFER, Message 2, Priority 2.3, Type text, @A",
     {2, 3}},
};

// Replaces every @Q and @A, so "Type text, @A" with the answer "Yes" becomes "Type text, Yes". The
// text is taken by value and changed in place.
std::string withWords(std::string text, const std::string& question, const std::string& answer) {
    for (const auto& [mark, word] : {std::pair{"@Q", question}, std::pair{"@A", answer}}) {
        // The search goes on behind the inserted word, so an answer that itself contains @A is not
        // filled in again and cannot keep the loop running.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + word.size())) {
            // Both marks are two characters long, whatever the length of the word.
            text.replace(at, 2, word);
        }
    }
    return text;
}

// Needs at least one message, because the first one's word is read for every row. Users and seed
// are set to 3 here, so a story with another number of users has to correct that afterwards.
RunRecord storyOf(std::string_view order, std::span<const StoryRow> rows,
                  std::vector<ScenarioRow> messages) {
    RunRecord record;
    // A name that orderNamed does not know is recorded as the sequencer's order instead of
    // failing.
    record.info.order = orderNamed(order).value_or(OrderName::Sequencer);
    record.info.users = 3;
    record.info.seed = 3;
    record.info.messages = std::move(messages);
    for (const StoryRow& row : rows) {
        RunEvent event;
        event.task = row.task;
        event.kind = row.kind;
        event.user = row.user;
        // No sequencer numbers the messages in these stories, so the line stands in for the
        // number, and it is 0 in the SequencerUnused row.
        event.seq = row.line;
        event.line = row.line;
        // Proposals, finals and the unused sequencer carry no message content, so their type and
        // word stay empty even where the row names a line.
        const bool aboutWords = row.kind != K::SequencerUnused && row.kind != K::ProposalSent &&
                                row.kind != K::ProposalReceived && row.kind != K::FinalSent &&
                                row.kind != K::FinalReceived;
        if (aboutWords && row.line >= 1 && row.line <= record.info.messages.size()) {
            event.type = record.info.messages[row.line - 1].type;
            event.word = record.info.messages[row.line - 1].word;
        }
        // Seconds become nanoseconds. The LL makes the product 64 bits wide; 19 s is already
        // 19,000,000,000, too much for a 32-bit int.
        event.instant = row.seconds * 1'000'000'000LL;
        event.priority = row.priority;
        // With a single message there is no answer, and @A becomes empty.
        event.text = withWords(row.text, record.info.messages[0].word,
                               record.info.messages.size() > 1 ? record.info.messages[1].word : "");
        record.events.push_back(std::move(event));
    }
    return record;
}

}  // namespace

// Any name other than none, fifo or causal gets the agreed rows, so callers should pass one of the
// four orders.
RunRecord questionAnswerStory(std::string_view order, const std::string& answer) {
    // The explicit spans keep each table's length; bare arrays of different lengths would turn
    // into plain pointers in the conditional.
    const std::span<const StoryRow> rows = order == "none"   ? std::span<const StoryRow>(NoneRows)
                                           : order == "fifo" ? std::span<const StoryRow>(FifoRows)
                                           : order == "causal"
                                               ? std::span<const StoryRow>(CausalRows)
                                               : std::span<const StoryRow>(AgreedRows);
    return storyOf(order, rows,
                   {{"text", "Question?", 0, 0, 0}, {"text", answer, 1'000'000'000, 1, 1}});
}

// "A" is sent at 0 s and arrives at 4 s; "B" is sent at 1 s and arrives at 2 s. "B" has Own Seq 2
// and waits those 2 s, then is displayed in the same second as "A", right after it.
RunRecord fifoHoldBackStory() {
    static const StoryRow rows[] = {
        {0, K::CopySent, 1, 1, 0, "SENT MESSAGE TO USER 1, Message 1, Own Seq 1, Type video, @Q"},
        {1, K::SequencerUnused, 0, 0, 0, "NOT USED, Order fifo"},
        {0, K::CopySent, 1, 2, 1, "SENT MESSAGE TO USER 1, Message 2, Own Seq 2, Type text, @A"},
        {2, K::HeldBack, 1, 2, 2,
         "RECEIVED MESSAGE AND ADDED TO BUFFER, Message 2, From Main, Own Seq 2, Type text, @A"},
        {2, K::Displayed, 1, 1, 4,
         "RECEIVED MESSAGE AND DISPLAY, Message 1, From Main, Own Seq 1, Type video, @Q"},
        {2, K::DisplayedFromBuffer, 1, 2, 4,
         "DISPLAY FROM BUFFER, Message 2, From Main, Own Seq 2, Type text, @A"},
    };
    RunRecord record =
        storyOf("fifo", rows, {{"video", "A", 0, 0, 0}, {"text", "B", 1'000'000'000, 0, 0}});
    // Replaces the 3 that storyOf sets, since only User 1, task 2, takes part.
    record.info.users = 1;
    return record;
}

std::vector<ComparedRun> comparedScenario(const std::string& text,
                                          const std::vector<OrderName>& orders) {
    auto parsed = parseScenario(text, 3);
    // A text that does not parse makes std::get throw, so a mistyped scenario ends the test here.
    // The reference points into parsed, which has to live until the comparison is done.
    const Scenario& scenario = std::get<Scenario>(parsed);
    RunInfo info;
    info.seed = 3;
    for (const MessagesQueue& m : scenario.messages) {
        info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                 m.waitDuration, m.sender, m.replyTo});
    }
    // The first 3 is the seed and the second the number of users; they have to agree with
    // info.seed above and with the 3 given to parseScenario.
    return compareOrders(scenario.messages, ComparePlan{3, 3, scenario.copies, orders}, info);
}

// Asks for one order only, so front() is its run. The record is copied out before the temporary
// list is destroyed.
RunRecord groupChatStory() {
    return comparedScenario(
               "users 3\n0 u1+0 text Lunch? @0,2,1\n0.5 u3+3 image Photo @0,0,0\n"
               "re 1 1 u2+0 text Yes! @3,0,0\n4.5 text Welcome @1,0,3\n",
               {OrderName::Sequencer})
        .front()
        .record;
}

}  // namespace qvaro::test
