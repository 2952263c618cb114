#pragma once
// What the sentences and waiting notes of a run's steps read of the run as a
// whole, gathered once from the record's fields: when each message was first
// sent, what its sender had displayed and sent before it, who numbered what,
// how long a user had waited when it asked for a copy again, and what a user
// gathering proposals forgot at a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record/page_state.h"
#include "core/story/run_record.h"

namespace qvaro {

// What holds a message back from a user under fifo or causal order: the
// message it still has to display first, and why.
struct Missing {
    enum class Why : std::uint8_t { Answers, Earlier, Before };
    std::uint64_t line = 0;  // 0: nothing holds it back
    Why why = Why::Before;
};

struct StepFacts {
    const RunRecord* record = nullptr;
    bool bySequencer = true;
    bool hasFaults = false;  // a crash, restart or loss at a down process
    std::size_t steps = 0;   // the record's events
    // By line (index 0 unused): the event that first sent it (steps if none), the
    // number the sequencer gave it (0 none), the sender's final priority sent or
    // learnt (steps if none).
    std::vector<std::size_t> sentAt;
    std::vector<std::uint64_t> numberOf;
    std::vector<std::size_t> finalAt;
    // Whether the table shows numbers besides lines: users send or reply.
    bool showsNumbers = false;
    // By number: the event that numbered it (steps if none).
    std::vector<std::size_t> numberedBy;
    // Orders without a sequencer, by task: the lines it sent and, for a user,
    // displayed (from a copy), in order; by line, how many of each came before it.
    std::vector<std::vector<std::uint64_t>> sentInOrder;
    std::vector<std::vector<std::uint64_t>> shownInOrder;
    std::vector<std::size_t> shownBefore;
    std::vector<std::size_t> sentBefore;
    // By event: a resend request's wait, from the instant its user noticed the
    // gap (waitedSince < 0: it is not known) and why it noticed.
    std::vector<std::int64_t> waitedSince;
    std::vector<std::string> noticedBecause;
    // By event: a lost copy's user asks for it again later.
    std::vector<bool> askedAgain;
    // By event: a proposal received is the how-manieth for its message.
    std::vector<std::size_t> proposalCount;
};

StepFacts stepFactsOf(const RunRecord& record);

// The line an event is about: its line, else its seq.
std::uint64_t lineOfEvent(const RunEvent& event);
int senderOfLine(const StepFacts& facts, std::uint64_t line);
std::uint64_t replyToOfLine(const StepFacts& facts, std::uint64_t line);
const std::string& wordOfLine(const StepFacts& facts, std::uint64_t line);
// “word”: a message's word in quotes.
std::string quotedWord(const std::string& word);
// "Main" or "User 2": who sent the message on `line`.
std::string senderName(const StepFacts& facts, std::uint64_t line);
// "3", "3 and 4", "3, 4 and 5".
std::string listed(const std::vector<std::string>& items);

// The lines the sender of `line` had displayed or sent before sending it.
std::vector<std::uint64_t> dependsOn(const StepFacts& facts, std::uint64_t line);
// What a user in state `p` still has to display before `line` (fifo, causal).
Missing missingFor(const StepFacts& facts, const ProcessState& p, std::uint64_t line);
// The own messages of the sender at `task` it was gathering proposals for just
// before event `index`: sent, and their final priority not yet announced.
std::vector<std::uint64_t> gatheringAt(const StepFacts& facts, TaskIndex task, std::size_t index);
// Whether the sender at `task` crashed, before event `index`, while it gathered
// proposals for its message on `line`.
bool forgotProposals(const StepFacts& facts, TaskIndex task, std::uint64_t line, std::size_t index);

// What a user with messages in its buffer waits for, as its card notes it:
// "waiting for 3", "4 leaves next", "waiting for “Hi”", "“Hi” not final yet";
// empty when its buffer is empty or nothing is to say.
std::string bufferNote(const StepFacts& facts, const ProcessState& p);

}  // namespace qvaro
