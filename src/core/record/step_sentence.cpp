/*
 * Turns a recorded run into readable text, one sentence per event. The main function replays the
 * events in order over a running page state, copies what an event is about to destroy, applies the
 * event, and bundles facts, old buffer and new state into a step. That step goes to one of two
 * dispatchers: one words runs that use a sequencer, the other words the orders without one and
 * falls back on the first for kinds told alike in both. Crash losses are carried from step to
 * step, so that a later restart can tell what was missed. Sentences are built as a pattern with
 * placeholders plus a list of values, and are joined into plain text separately.
 */
#include "core/record/step_sentence.h"

#include <algorithm>
#include <map>

#include "core/record/page_state.h"
#include "core/record/step_facts.h"
#include "core/record/verdict.h"
#include "core/story/effects.h"
#include "core/story/orders/order.h"
#include "core/story/priority.h"
#include "core/story/wait_words.h"
#include "core/text/format.h"

namespace qvaro {

// Goes into the pattern as it stands, so the text must not contain "{}": sentenceText would take
// that for a placeholder and use up a value meant for a later one.
StepSentence& StepSentence::add(std::string_view text) {
    pattern += text;
    return *this;
}

// Pattern and values grow together: one "{}" for one value, in the same order. Text that comes
// from the run belongs here and not in add, because braces inside a value are never read as a
// placeholder.
StepSentence& StepSentence::value(std::string text) {
    pattern += "{}";
    values.push_back(std::move(text));
    return *this;
}

// The curly quotes go into the pattern and the bare word into the values, so a caller must not
// pass a word that is already quoted.
StepSentence& StepSentence::word(const std::string& word) {
    pattern += "\u201C{}\u201D";
    values.push_back(word);
    return *this;
}

// Appending both halves keeps the pairing intact: the placeholders of `more` follow those already
// here, and so do its values. An empty sentence adds nothing, which lets callers append an
// optional note without testing it.
StepSentence& StepSentence::then(const StepSentence& more) {
    pattern += more.pattern;
    values.insert(values.end(), more.values.begin(), more.values.end());
    return *this;
}

// Pairs the n-th "{}" with the n-th value. With the pattern "User {} displays {}." and the values
// 2 and 7 it gives "User 2 displays 7."
std::string sentenceText(const StepSentence& sentence) {
    std::string text;
    std::size_t next = 0;
    std::size_t from = 0;
    for (std::size_t at = sentence.pattern.find("{}"); at != std::string::npos;
         at = sentence.pattern.find("{}", from)) {
        // Copies the literal text between the last placeholder and this one. The search runs over
        // the pattern and not over the result, so a value that contains "{}" is left as it is.
        text.append(sentence.pattern, from, at - from);
        // A placeholder without a value left becomes nothing instead of reading past the end of
        // the list; surplus values are ignored.
        if (next < sentence.values.size()) text += sentence.values[next++];
        from = at + 2;
    }
    // The tail after the last placeholder, or the whole pattern if it has none.
    text.append(sentence.pattern, from, std::string::npos);
    return text;
}

namespace {

// Starts with a space because it is appended after a sentence that already has its full stop.
constexpr std::string_view UntilRestart = " Until it restarts, whatever reaches it is lost.";

// What reached a process while it was down, since its last crash, by parcel.
struct DownLosses {
    // Counts each loss whatever its parcel, so it can be larger than the three counters below put
    // together: an announcement or a request raises this one alone.
    std::size_t all = 0;
    std::size_t copies = 0;
    std::size_t proposals = 0;
    std::size_t finals = 0;
};

// What a process's crash took, kept for its restart.
struct CrashMemory {
    // Starts again from zero at each crash of the process, and is read when it restarts.
    DownLosses down;
    std::size_t heldLost = 0;  // what it held back and lost at its last crash
};

// One step: its event, the facts of the run, the state after it and what the
// state before it held that the step took away.
struct Step {
    // The reference members point into stepSentences: its facts, the record, the live page state
    // and locals of the current loop turn. A step must not be kept beyond that turn, since the
    // next event changes the state it looks at.
    const StepFacts& facts;
    const RunEvent& e;
    std::size_t index;
    const PageState& after;
    // The same object as the matching entry of `after.processes` when the event belongs to a user,
    // so it already shows the effect of the event. For Main, the sequencer or an unknown task its
    // lists are empty.
    const ProcessState& s;                    // the event's user after it (empty for others)
    const std::vector<HeldMessage>& heldWas;  // its buffer before the event
    // Sorted upwards and without what survived the crash, so it stays empty for an order whose
    // buffer outlives a crash.
    std::vector<std::uint64_t> lostAtCrash;   // a crash: what it held back and lost
    bool timersAtCrash = false;               // a crash: it was waiting for a number it knew of
    const CrashMemory& memory;
    int decimals = 1;

    OrderName order() const { return facts.record->info.order; }
    std::uint64_t line() const { return lineOfEvent(e); }
    // Zero counts as down, because a process may have crashed at instant 0; a negative downSince
    // means it is up. A task outside the list is reported as not down.
    bool isDown(TaskIndex task) const {
        return task >= 0 && static_cast<std::size_t>(task) < after.processes.size() &&
               after.processes[static_cast<std::size_t>(task)].downSince >= 0;
    }
};

// Takes a task index, which is not the user number: userOfTask makes the conversion. Events name
// their actor by task and their other party by user number.
std::string taskName(TaskIndex task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "Sequencer";
    return "User " + std::to_string(userOfTask(task));
}

// Does not look for Main or the sequencer, so it suits callers that have dealt with those tasks
// already or know that the task is a user's.
std::string userName(TaskIndex task) { return "User " + std::to_string(userOfTask(task)); }

// Compares the `seq` of the held messages. Under the sequencer that is the message's number; in
// the orders without one the same field is used as the scenario line, which is why callers there
// pass a line.
bool holds(const std::vector<HeldMessage>& buffer, std::uint64_t seq) {
    return std::any_of(buffer.begin(), buffer.end(),
                       [seq](const HeldMessage& h) { return h.seq == seq; });
}

// The pointer leads into the given buffer and holds good until that buffer changes; null means the
// message is not there.
const HeldMessage* heldOf(const std::vector<HeldMessage>& buffer, std::uint64_t seq) {
    for (const HeldMessage& h : buffer)
        if (h.seq == seq) return &h;
    return nullptr;
}

// Sorts a copy, so the sentences do not depend on the order in which the buffer stores its
// messages, and shortened lists name the smallest ones.
std::vector<std::uint64_t> heldSeqs(const ProcessState& p) {
    std::vector<std::uint64_t> seqs;
    for (const HeldMessage& h : p.buffer) seqs.push_back(h.seq);
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

// Has a meaning where `displayed` stores scenario lines, as in the orders without a sequencer.
// Under the sequencer the list stores numbers, and a line must not be looked up in it.
bool displays(const ProcessState& p, std::uint64_t line) {
    return std::find(p.displayed.begin(), p.displayed.end(), line) != p.displayed.end();
}

std::string quotedLine(const StepFacts& facts, std::uint64_t line) {
    return quotedWord(wordOfLine(facts, line));
}

// What a user still holds after a display, as its sentence names it: every
// message of a short buffer; of a long one the first few and how many more (the
// card lists them all). `join` goes between two named, `last` before the last.
constexpr std::size_t StillHeldNamed = 3;
// Expects the items in the order they should be named, since a long list loses its tail. An empty
// list gives an empty text.
std::string stillHeld(std::vector<std::string> items, const char* join, const char* last) {
    std::string text;
    // The limit is one above the number named, so that the text never ends in "and 1 more", which
    // would take as much room as the item itself. Four items are all named; with five, 5 > 4
    // holds, three are named and `more` is 2.
    const std::size_t more = items.size() > StillHeldNamed + 1 ? items.size() - StillHeldNamed : 0;
    if (more > 0) items.resize(StillHeldNamed);
    for (std::size_t k = 0; k < items.size(); ++k) {
        // `last` is used when nothing was cut. In a cut list the closing " and 2 more" does that
        // job, so each gap gets `join`: 4, 5, 6, 7 reads "4, 5, 6 and 7", while 4 to 8 reads "4,
        // 5, 6 and 2 more".
        if (k > 0) text += more == 0 && k + 1 == items.size() ? last : join;
        text += items[k];
    }
    if (more > 0) {
        text += " and ";
        text += std::to_string(more);
        text += " more";
    }
    return text;
}

// Names each number however many there are, unlike stillHeldNumbers: a crash sentence tells
// exactly what was lost.
std::string numbersListed(const std::vector<std::uint64_t>& seqs) {
    std::vector<std::string> items;
    for (const std::uint64_t seq : seqs) items.push_back(std::to_string(seq));
    return listed(items);
}

// The shortened form, for the buffer that remains after a display. It names the first items it is
// given, so pass the numbers in ascending order.
std::string stillHeldNumbers(const std::vector<std::uint64_t>& seqs) {
    std::vector<std::string> items;
    for (const std::uint64_t seq : seqs) items.push_back(std::to_string(seq));
    return stillHeld(std::move(items), ", ", " and ");
}

// Takes scenario lines, not sequencer numbers. The words come back already quoted, so the result
// goes into a sentence with value and not with word.
std::string wordsListed(const StepFacts& facts, const std::vector<std::uint64_t>& lines) {
    std::vector<std::string> items;
    for (const std::uint64_t line : lines) items.push_back(quotedLine(facts, line));
    return listed(items);
}

// Number 0 means that no priority is known. The empty text still fills its placeholder, so the
// values that follow keep their places.
std::string priorityOrNone(const Priority& p) {
    return p.number == 0 ? std::string{} : priorityText(p);
}

// ---- Under the sequencer, and the events every order shares ----

StepSentence notUsed(const Step& st) {
    // Tells where the work of the sequencer is done instead, in a wording for each order; an order
    // not listed gets the general one at the end.
    StepSentence say;
    say.add("The sequencer is not used (order ").add(orderNameText(st.order())).add("): ");
    switch (st.order()) {
        case OrderName::None:
            return say.add(
                "with no order, every copy goes straight from its sender to each user, who "
                "displays it as it arrives.");
        case OrderName::Fifo:
            return say.add(
                "every copy goes straight from its sender to each user, who keeps each "
                "sender\u2019s own order.");
        case OrderName::Causal:
            return say.add(
                "every copy goes straight from its sender to each user, who displays it after "
                "everything it depends on.");
        case OrderName::Agreed:
            return say.add(
                "the users agree on every message\u2019s place by proposing priorities; its "
                "sender announces the final one.");
        default:
            return say.add("the users order messages themselves.");
    }
}

// Here `e.task` is the process collecting the proposals and `e.user` the one that made this
// proposal.
StepSentence proposalReceived(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    StepSentence say;
    say.value(taskName(e.task)).add(" gets User ").number(static_cast<std::uint64_t>(e.user));
    say.add("\u2019s proposal ").value(priorityOrNone(e.priority)).add(" for ");
    say.word(wordOfLine(f, st.line()));
    // Comes before the count because a crash in between made the tally worthless: saying "2 of 3"
    // would promise a final priority that cannot be reached any more.
    if (f.hasFaults && forgotProposals(f, e.task, st.line(), st.index)) {
        return say.add(", but it forgot the proposals it had gathered when it crashed: ")
            .word(wordOfLine(f, st.line()))
            .add(" will never get a final priority.");
    }
    const int users = f.record->info.users;
    // A user who sent the message does not send itself a proposal, so one fewer is awaited; Main
    // is no user and waits for each of them. With 4 users, a message of User 2 needs 3 proposals
    // and one of Main needs 4.
    const int expected = users - (senderOfLine(f, st.line()) > 0 ? 1 : 0);
    return say.add(" (")
        .number(f.proposalCount[st.index])
        .add(" of ")
        .value(std::to_string(expected))
        .add("); the largest proposal will be the final priority.");
}

// Main's messages and users' messages are told differently, because a user also has to wait for
// the number of its own message before displaying it.
StepSentence handOver(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    StepSentence say;
    const std::uint64_t line = st.line();
    if (e.task == MainTask) {
        if (f.showsNumbers && line >= 1 && line < f.numberOf.size()) {
            return say.add("Main hands ")
                .word(e.word)
                .add(" (")
                .value(e.type)
                .add(") to the sequencer, which gives it the number ")
                .number(f.numberOf[line])
                .add(".");
        }
        // Without a number to show, the message is named by the `seq` the event itself carries.
        return say.add("Main hands message ")
            .number(e.seq)
            .add(" (")
            .value(e.type)
            .add(" ")
            .word(e.word)
            .add(") to the sequencer.");
    }
    return say.value(taskName(e.task))
        .add(" sends ")
        .word(e.word)
        .add(" (")
        .value(e.type)
        .add(", line ")
        .number(line)
        .add(
            " of the scenario) to the sequencer; it has no number yet, and it will display it "
            "only when its number comes.");
}

// Explains a number by what came before it: first the sender of the preceding number, then, where
// it applies, a message that was sent later but numbered earlier.
StepSentence sequenced(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const auto& events = f.record->events;
    StepSentence say;
    // User 0 stands for Main. The comparison of arrivals below is left out for its messages.
    if (e.user == 0) {
        return say.add("The sequencer takes ")
            .word(e.word)
            .add(" and gives it the number ")
            .number(e.seq)
            .add(": every user must display it in that place.");
    }
    // Finds the event that gave out a number. Null covers number 0, a number beyond the table and
    // an entry that points past the events, so callers can pass `e.seq - 1` without testing it
    // first.
    const auto numbered = [&](std::uint64_t seq) -> const RunEvent* {
        if (seq < 1 || seq >= f.numberedBy.size() || f.numberedBy[seq] >= events.size())
            return nullptr;
        return &events[f.numberedBy[seq]];
    };
    say.add("User ").number(static_cast<std::uint64_t>(e.user)).add("\u2019s message ");
    say.word(e.word).add(" reached the sequencer");
    // For number 1 this looks up 0 and finds nothing, which gives the wording "first".
    if (const RunEvent* before = numbered(e.seq - 1)) {
        if (before->user == 0)
            say.add(" after Main\u2019s");
        else if (before->user == e.user)
            say.add(" after its own earlier one");
        else
            say.add(" after User ").number(static_cast<std::uint64_t>(before->user)).add("\u2019s");
    } else {
        say.add(" first");
    }
    say.add(", so it is number ").number(e.seq).add(".");
    // A message numbered just before this one although it was sent after it.
    for (std::uint64_t k = e.seq - 1; e.seq >= 2 && k >= 1 && k + 50 >= e.seq; --k) {
        // The search goes back at most 50 numbers, which bounds the work for a step: number 60 is
        // compared with 59 down to 10. The conditions on `e.seq` and `k` end the loop before the
        // unsigned counter can wrap below zero.
        const RunEvent* other = numbered(k);
        if (other != nullptr && lineOfEvent(*other) > st.line()) {
            say.add(" It was sent before ")
                .word(other->word)
                .add(
                    " but arrived after it: every user displays them in the order of arrival, "
                    "not of sending.");
            // Going downwards, the first hit has the nearest number; naming one overtaking message
            // is enough.
            break;
        }
    }
    return say;
}

// The wording for a user has two parts: what is lost, from the step's record of the time before
// the crash, and what is kept, from the state after it.
StepSentence crashed(const Step& st) {
    const RunEvent& e = st.e;
    StepSentence say;
    if (e.task == SequencerTask)
        return say.add(
            "The sequencer crashes: nothing more can be numbered, and every user will stop.");
    std::string lost;
    if (!st.lostAtCrash.empty()) {
        // Ends in a comma and a space because the numbers follow directly: "the copy it held back,
        // 5".
        lost = st.lostAtCrash.size() == 1 ? "the copy it held back, " : "the copies it held back, ";
        lost += numbersListed(st.lostAtCrash);
    }
    say.value(userName(e.task)).add(" crashes: ");
    // Timers are mentioned if the run has recovery and the user knew of a number it had not
    // displayed. A user that displayed up to 3, held 5 and had learnt of 5 "loses its timers and
    // the copy it held back, 5; it keeps the last number it displayed, 3."
    if (st.facts.record->info.recover && st.timersAtCrash) {
        say.add("it loses its timers");
        if (lost.empty())
            say.add(" (it held no copies back)");
        else
            say.add(" and ").value(lost);
    } else if (!lost.empty()) {
        say.add("it loses ").value(lost);
    } else {
        say.add("it was waiting for no copy");
    }
    // What has been displayed outlives the crash, so it can be read from the state after the
    // event; its last entry is the point from which the user goes on.
    if (!st.s.displayed.empty())
        say.add("; it keeps the last number it displayed, ").number(st.s.displayed.back()).add(".");
    else
        say.add("; it has displayed nothing yet.");
    return say.add(UntilRestart);
}

// Goes from the strongest reason to the weakest: a sequencer that is down rules out any help, then
// comes whether anything was missed, and last whether the run has recovery.
StepSentence restarted(const Step& st) {
    const RunEvent& e = st.e;
    StepSentence say;
    say.value(e.task == SequencerTask ? taskName(e.task) : userName(e.task)).add(" restarts ");
    if (!st.s.displayed.empty())
        say.add("with the last number it displayed, ").number(st.s.displayed.back());
    else
        say.add("having displayed nothing yet");
    if (st.isDown(SequencerTask))
        return say.add("; the sequencer is down, so no copy or announcement will come.");
    // Adds two kinds of loss: what arrived while the process was down and what the crash took from
    // its buffer. With 0 arrivals but 1 lost copy the sum is 1, and the sentence goes on to how
    // that gap can be closed.
    if (st.memory.down.all + st.memory.heldLost == 0)
        return say.add("; it lost nothing while it was down.");
    return say.add(st.facts.record->info.recover
                       ? "; it will learn what it missed from the next copy or announcement."
                       : "; without recovery it cannot ask for what it missed.");
}

// The parcel tells which way the lost thing was travelling, and so whether `e.user` is a sender or
// not needed at all. Copies and announcements go to a user; the other parcels named here go to the
// sequencer.
StepSentence lostAtDown(const Step& st) {
    const RunEvent& e = st.e;
    StepSentence say;
    // Holds a proper name for copies and announcements. The cases in which the sequencer is the
    // receiver do not use it.
    const std::string who = userName(e.task);
    switch (e.parcel) {
        case Parcel::Copy:
            say.add("Copy ").number(e.seq).add(" for ").value(who);
            // Attempt 0 is the first sending; from 1 on it counts the resends, and the sentence
            // says which one was lost.
            if (e.attempt > 0)
                say.add(" (resend ").number(static_cast<std::uint64_t>(e.attempt)).add(")");
            return say.add(" is lost: ").value(who).add(" is down.");
        case Parcel::Announcement:
            return say.add("The sequencer\u2019s word that the last number is ")
                .number(e.seq)
                .add(" is lost: ")
                .value(who)
                .add(" is down.");
        case Parcel::HandOver:
            return say.add("Main\u2019s message ")
                .word(e.word)
                .add(" is lost: the sequencer is down, so it gets no number.");
        case Parcel::Uplink:
            return say.add("User ")
                .number(static_cast<std::uint64_t>(e.user))
                .add("\u2019s message ")
                .word(e.word)
                .add(" is lost: the sequencer is down, so it gets no number.");
        case Parcel::Request:
            return say.add("User ")
                .number(static_cast<std::uint64_t>(e.user))
                .add("\u2019s request for copy ")
                .number(e.seq)
                .add(" is lost: the sequencer is down.");
        default:
            return say.value(taskName(e.task)).add(" is down: what reached it is lost.");
    }
}

// Two situations share this event, told apart by the state after it: the user is still down when
// the message falls due, or it crashed while waiting and is up again by now.
StepSentence notSentDown(const Step& st) {
    const RunEvent& e = st.e;
    StepSentence say;
    say.value(userName(e.task));
    say.add(st.isDown(e.task) ? " was down when its " : " crashed while it waited to send its ");
    // A line that answers no other has 0 here, which makes it a message and not a reply.
    say.add(replyToOfLine(st.facts, st.line()) != 0 ? "reply " : "message ").word(e.word);
    return say.add(st.isDown(e.task) ? " was due: it is not sent." : ": it is not sent.");
}

// "Main" or "User k", for a sender named by number.
std::string senderName(int sender) {
    // Takes a user number with 0 for Main, whereas taskName takes a task index; mixing them up
    // would name the wrong process.
    return sender == 0 ? std::string("Main") : "User " + std::to_string(sender);
}

// The words of the lines a takeover names, in quotes and joined: “Lunch?”, “Photo”.
StepSentence lineWords(const StepFacts& f, const std::vector<std::uint64_t>& lines) {
    // Returns a sentence and not a string, so each word keeps its own placeholder when it is
    // joined on with then. Three words read a, b and c. An empty list gives an empty sentence,
    // which is why callers test `e.lines` first and choose another ending.
    StepSentence say;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) say.add(i + 1 == lines.size() ? " and " : ", ");
        say.word(wordOfLine(f, lines[i]));
    }
    return say;
}

// A standby's takeover, step by step.
StepSentence takeoverSays(const Step& st) {
    // Reached from sequencerSays, which lists the same event kinds; a new takeover kind has to be
    // added there as well as here, or it gets the general wording.
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const auto forUser = static_cast<std::uint64_t>(e.user);
    const bool careful = f.record->info.standby == StandbyKind::Careful;
    StepSentence say;
    switch (e.kind) {
        case EventKind::SilenceNoticed:
            return say
                .add(
                    "The standby has heard nothing from the sequencer for longer than a live "
                    "one stays silent; the highest number it saw is ")
                .number(e.seq)
                .add(".");
        case EventKind::TakeoverStarted:
            // Both ways of taking over name `e.seq`, with different meanings: the careful standby
            // asks about numbers from there on, the other one starts numbering there.
            if (careful)
                return say
                    .add(
                        "The standby takes over, carefully: first it asks every user that "
                        "is up what it holds from number ")
                    .number(e.seq)
                    .add(" on.");
            return say.add("The standby takes over, carelessly: it numbers on from ")
                .number(e.seq)
                .add(", from what it saw itself.");
        case EventKind::ReportAsked:
            return say.add("The standby asks User ")
                .number(forUser)
                .add(" what it holds from number ")
                .number(e.seq)
                .add(" on.");
        case EventKind::ReportGiven:
        case EventKind::ReportReceived:
            // Sending and receiving a report carry the same content, so they share one text and
            // differ in the opening words.
            say.add(e.kind == EventKind::ReportGiven ? "User " : "The standby gets User ")
                .number(forUser)
                .add(e.kind == EventKind::ReportGiven ? " reports to the standby: " : "'s report: ")
                .add("it displayed up to number ")
                .number(e.seq);
            if (e.lines.empty()) return say.add(" and holds nothing beyond it.");
            return say.add(" and holds ").then(lineWords(f, e.lines)).add(".");
        case EventKind::SentOn:
            return say.add("The standby sends ")
                .word(e.word)
                .add(" on to User ")
                .number(forUser)
                .add(" under the number the sequencer gave it, ")
                .number(e.seq)
                .add(".");
        case EventKind::NumberVoid:
            return say.add("The standby tells User ")
                .number(forUser)
                .add(" that number ")
                .number(e.seq)
                .add(" is void: no user that reported holds it.");
        case EventKind::VoidReceived:
            return say.add("User ")
                .number(forUser)
                .add(" learns that number ")
                .number(e.seq)
                .add(" names no message.");
        case EventKind::VoidSkipped:
            return say.add("User ")
                .number(forUser)
                .add(" passes over the void number ")
                .number(e.seq)
                .add(".");
        case EventKind::SendersTold:
            say.add("The standby tells ").value(senderName(e.user)).add(" that it numbers now");
            if (e.lines.empty()) return say.add(".");
            // Here `e.lines` holds the messages that already have a number, which the sender need
            // not send again.
            return say.add("; of its messages it has numbered ")
                .then(lineWords(f, e.lines))
                .add(".");
        case EventKind::ToldReceived:
            say.value(senderName(e.user)).add(" learns of the new sequencer");
            if (e.lines.empty()) return say.add(".");
            // In this event the same field holds the opposite: the messages that have no number
            // and are therefore sent again.
            return say.add(" and sends again what was never numbered: ")
                .then(lineWords(f, e.lines))
                .add(".");
        case EventKind::NewNumbering:
            return say.add("The standby numbers new messages from ").number(e.seq).add(" on.");
        case EventKind::LateCopyIgnored:
            return say.add("Copy ").number(e.seq).add(" (").word(e.word).add(
                ") from the old sequencer reaches the standby after it took over: it is "
                "ignored.");
        default:
            return say.value(taskName(e.task)).add(": ").add(eventKindName(e.kind)).add(".");
    }
}

// Handles the events of a sequencer run, and also those of the other orders that directSays passes
// on, such as proposals and final priorities. The state it reads is the one after the event.
StepSentence sequencerSays(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const ProcessState& s = st.s;
    // `user` comes from the task that acts and `forUser` from the other party of the event. `user`
    // has a meaning only when a user acts, so sentences about the sequencer's own actions use
    // `forUser`.
    const auto user = static_cast<std::uint64_t>(userOfTask(e.task));
    const auto forUser = static_cast<std::uint64_t>(e.user);
    // The number this user can display next, taken after the event. After displaying 4 it is 5;
    // with nothing displayed it is 1.
    const std::uint64_t next = s.displayed.empty() ? 1 : s.displayed.back() + 1;
    StepSentence say;
    switch (e.kind) {
        case EventKind::SequencerUnused:
            return notUsed(st);
        case EventKind::DisplayedOwn:
            return say.add("User ")
                .number(user)
                .add(" displays its own message ")
                .word(e.word)
                .add(" as it sends it.");
        case EventKind::ProposalSent:
            say.value(taskName(e.task))
                .add(" sends its proposal ")
                .value(priorityOrNone(e.priority))
                .add(" for ")
                .word(wordOfLine(f, st.line()))
                .add(" to ");
            // User 0 is Main, which can be the sender of the message that the proposal is for.
            if (e.user == 0)
                say.add("Main");
            else
                say.add("User ").number(forUser);
            return say.add(".");
        case EventKind::ProposalReceived:
            return proposalReceived(st);
        case EventKind::FinalSent:
            return say.value(taskName(e.task))
                .add(" tells User ")
                .number(forUser)
                .add(" the final priority of ")
                .word(wordOfLine(f, st.line()))
                .add(": ")
                .value(priorityOrNone(e.priority))
                .add(", the largest proposal.");
        case EventKind::FinalReceived:
            // When the receiver is also the sender of the message, nobody told it: it worked out
            // the final priority from the proposals, so the wording differs.
            if (senderOfLine(f, st.line()) == userOfTask(e.task)) {
                return say.add("User ")
                    .number(user)
                    .add(" has every proposal for its ")
                    .word(wordOfLine(f, st.line()))
                    .add(": ")
                    .value(priorityOrNone(e.priority))
                    .add(" is final.");
            }
            return say.add("User ")
                .number(user)
                .add(" learns that the final priority of ")
                .word(wordOfLine(f, st.line()))
                .add(" is ")
                .value(priorityOrNone(e.priority))
                .add(".");
        case EventKind::HandOver:
            return handOver(st);
        case EventKind::Sequenced:
            return sequenced(st);
        case EventKind::CopySent:
            return say.add("The sequencer sends copy ")
                .number(e.seq)
                .add(" (")
                .value(e.type)
                .add(") to User ")
                .number(forUser)
                .add(
                    "; its link takes a time that depends on the type, so copies can overtake "
                    "each other.");
        case EventKind::Displayed:
            say.add("User ").number(user).add(" displays copy ").number(e.seq).add(" at once: ");
            // The size test also protects the lookup below, which needs two entries. The copy just
            // displayed is already last in the list, so its predecessor is at size minus 2: with
            // 1, 2, 3 displayed that is index 1, number 2.
            if (e.seq == 1 || s.displayed.size() <= 1)
                say.add("it is the first number.");
            else
                say.add("it follows ")
                    .number(s.displayed[s.displayed.size() - 2])
                    .add(", the last number it displayed.");
            // Announces the step that follows: displaying this copy closed the gap in front of one
            // that was already held.
            if (holds(s.buffer, next))
                say.add(" Now copy ").number(next).add(" can leave the buffer.");
            return say;
        case EventKind::HeldBack:
            say.add("User ").number(user).add(" holds copy ").number(e.seq).add(" back: ");
            if (s.displayed.empty())
                say.add("it has displayed nothing yet");
            else
                say.add("it has displayed up to ").number(s.displayed.back());
            // Either the next number is still missing and the user waits for it, or it is in the
            // buffer and is about to leave. Having displayed up to 3 and holding just 5, the user
            // "waits for 4".
            if (!holds(s.buffer, next)) return say.add(" and waits for ").number(next).add(".");
            return say.add(", and ").number(next).add(" leaves the buffer next.");
        case EventKind::DisplayedFromBuffer:
            say.add("User ")
                .number(user)
                .add(" displays copy ")
                .number(e.seq)
                .add(" from its buffer: every smaller number has been displayed.");
            if (!s.buffer.empty())
                say.add(" Still held: ")
                    .value(stillHeldNumbers(heldSeqs(s)))
                    .add("; ")
                    .value(bufferNote(f, s))
                    .add(".");
            return say;
        case EventKind::CopyLost:
            say.add("Copy ")
                .number(e.seq)
                .add(" for User ")
                .number(forUser)
                .add(" is lost on the way");
            // Looks ahead in the run: the fact is stored for each event, and a loss is followed by
            // the promise of a new request if one really comes.
            if (f.askedAgain[st.index])
                return say.add("; User ").number(forUser).add(" will ask again.");
            // With recovery, a loss that is not asked for again gets no prediction; without it the
            // copy is gone for good.
            return say.add(f.record->info.recover ? "." : ": it will never arrive.");
        case EventKind::ResendRequested:
            say.add("User ").number(user);
            // A negative instant means that no start of the wait is known, so no duration can be
            // given.
            if (f.waitedSince[st.index] < 0) {
                say.add(" is missing copy ").number(e.seq);
            } else {
                say.add(" has waited ")
                    .value(runTimeSeconds(
                               std::max<std::int64_t>(0, e.instant - f.waitedSince[st.index]),
                               st.decimals) +
                           " s")
                    .add(" for copy ")
                    .number(e.seq)
                    .add(" since ")
                    .value(f.noticedBecause[st.index]);
            }
            return say.add(": it asks the sequencer to send it again.");
        case EventKind::ResendRequestReceived:
            return say.add("The sequencer gets User ")
                .number(forUser)
                .add("\u2019s request for copy ")
                .number(e.seq)
                .add(".");
        case EventKind::CopyResent:
            say.add("The sequencer sends copy ")
                .number(e.seq)
                .add(" to User ")
                .number(forUser)
                .add(" again");
            if (e.attempt > 0)
                return say.add(" (resend ").number(static_cast<std::uint64_t>(e.attempt)).add(").");
            return say.add(".");
        case EventKind::LastSeqSent:
            return say.add("The sequencer tells User ")
                .number(forUser)
                .add(" that the last number is ")
                .number(e.seq)
                .add(", so it can tell what is still missing.");
        case EventKind::LastSeqReceived:
            return say.add("User ")
                .number(user)
                .add(" learns that the last number is ")
                .number(e.seq)
                .add(".");
        case EventKind::DuplicateIgnored:
            say.add("User ").number(user).add(" ignores copy ").number(e.seq).add(": it ");
            // A duplicate is either still waiting in the buffer or already displayed, so looking
            // in the buffer is enough to tell which.
            return say.add(holds(s.buffer, e.seq) ? "already holds it in its buffer."
                                                  : "has displayed it already.");
        case EventKind::Stuck: {
            say.add("User ").number(user);
            const Waiting& w = s.waiting;
            const std::string why =
                waitWords(w.cause, w.whose, w.seq, userOfTask(e.task), "message");
            // The state gives the precise cause where there is one; if waitWords returns nothing,
            // the number in the event is named instead.
            if (!why.empty()) return say.add(" is stuck, waiting for ").value(why).add(".");
            return say.add(" is stuck waiting for copy ")
                .number(e.seq)
                .add(": nothing more can come.");
        }
        case EventKind::NotSent:
            say.add("User ")
                .number(user)
                .add(" never sends message No. ")
                .number(st.line())
                .add(", its reply: ");
            // A number above 0 is the message it should have answered and never displayed; 0 means
            // that message was never sent at all.
            if (e.seq > 0) return say.add("it never displayed message ").number(e.seq).add(".");
            return say.add("it answers a message that was never sent.");
        case EventKind::Crashed:
            return crashed(st);
        case EventKind::Restarted:
            return restarted(st);
        case EventKind::LostAtDown:
            return lostAtDown(st);
        case EventKind::NotSentDown:
            return notSentDown(st);
        case EventKind::SilenceNoticed:
        case EventKind::TakeoverStarted:
        case EventKind::ReportAsked:
        case EventKind::ReportGiven:
        case EventKind::ReportReceived:
        case EventKind::SentOn:
        case EventKind::NumberVoid:
        case EventKind::VoidReceived:
        case EventKind::VoidSkipped:
        case EventKind::SendersTold:
        case EventKind::ToldReceived:
        case EventKind::NewNumbering:
        case EventKind::LateCopyIgnored:
            return takeoverSays(st);
    }
    // Reached by a kind the switch does not list. Since the switch has no default, a compiler that
    // checks enum switches can point out the gap, while the reader still gets the name of the
    // event.
    return say.value(taskName(e.task)).add(": ").add(eventKindName(e.kind)).add(".");
}

// ---- The orders without a sequencer ----

// Where a message is displayed before the one it answers.
StepSentence answerNote(const Step& st) {
    // Starts with a space and forms a full sentence, ready to be put after a finished one. It
    // stays empty for a line that answers nothing, answers itself or answers something already
    // displayed, so callers append it without a test.
    StepSentence say;
    const std::uint64_t answered = replyToOfLine(st.facts, st.line());
    if (answered == 0 || displays(st.s, answered) || answered == st.line()) return say;
    return say.add(" It answers ")
        .word(wordOfLine(st.facts, answered))
        .add(", which User ")
        .number(static_cast<std::uint64_t>(userOfTask(st.e.task)))
        .add(" has not displayed yet.");
}

// "it has not yet displayed “Question?”, which “Yes” answers"
StepSentence notYet(const StepFacts& f, std::uint64_t line, const Missing& missing) {
    StepSentence say;
    // Builds a clause without a full stop, as the caller sets it after a colon and closes it. The
    // reason picks the wording: a question not yet displayed, an earlier message of the same
    // sender, or something the sender had displayed before sending.
    say.add("it has not yet displayed ");
    switch (missing.why) {
        case Missing::Why::Answers:
            return say.word(wordOfLine(f, missing.line))
                .add(", which ")
                .word(wordOfLine(f, line))
                .add(" answers");
        case Missing::Why::Earlier:
            return say.value(senderName(f, line))
                .add("\u2019s earlier message ")
                .word(wordOfLine(f, missing.line));
        case Missing::Why::Before:
            break;
    }
    return say.word(wordOfLine(f, missing.line))
        .add(", which ")
        .value(senderName(f, line))
        .add(" had displayed before sending ")
        .word(wordOfLine(f, line));
}

// Gives the reason the message did not have to wait, which depends on the rule of the order, and
// then notes a reply shown before its question.
StepSentence displayedDirect(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const std::uint64_t line = st.line();
    StepSentence say;
    say.add("User ").number(static_cast<std::uint64_t>(userOfTask(e.task))).add(" displays ");
    say.word(e.word).add(" from ").value(senderName(f, line));
    switch (st.order()) {
        case OrderName::None:
            say.add(" as it arrives: with no order, nothing holds it back.");
            break;
        case OrderName::Fifo: {
            const auto task = static_cast<std::size_t>(senderTask(senderOfLine(f, line)));
            // A lasting empty list, so that the reference below can bind to a real object when the
            // sender has no entry.
            static const std::vector<std::uint64_t> nothing;
            const auto& sent = task < f.sentInOrder.size() ? f.sentInOrder[task] : nothing;
            const auto at = std::find(sent.begin(), sent.end(), line);
            if (at != sent.end() && at != sent.begin())
                say.add(" at once: it has displayed every earlier message of ")
                    .value(senderName(f, line))
                    .add(".");
            else
                say.add(" at once: it is the first message of ")
                    .value(senderName(f, line))
                    .add(".");
            break;
        }
        case OrderName::Causal:
            // A message without dependencies could be displayed in any case, so the sentence does
            // not claim that something was waited for.
            if (!dependsOn(f, line).empty())
                say.add(" at once: it has displayed everything ").word(e.word).add(" depends on.");
            else
                say.add(" at once: ").word(e.word).add(" depends on nothing before it.");
            break;
        default:
            say.add(".");
            break;
    }
    return say.then(answerNote(st));
}

// Under agreed order holding back is the normal course, since a message waits for its final
// priority; in the other orders it means that something is missing, and the sentence names it.
StepSentence heldBackDirect(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const std::uint64_t line = st.line();
    StepSentence say;
    say.add("User ").number(static_cast<std::uint64_t>(userOfTask(e.task)));
    if (st.order() == OrderName::Agreed) {
        // The sender holds its own message too: it may not display it before the others have
        // proposed and the priority is final.
        if (senderOfLine(f, line) == userOfTask(e.task)) {
            return say.add(" holds its own ")
                .word(e.word)
                .add(" back with its proposal ")
                .value(priorityOrNone(e.priority))
                .add(
                    ": it displays it once the final priority is known and nothing with a smaller "
                    "priority is still held.");
        }
        return say.add(" receives ")
            .word(e.word)
            .add(" from ")
            .value(senderName(f, line))
            .add(" and proposes the priority ")
            .value(priorityOrNone(e.priority))
            .add(": it holds the message back until the final priority comes.");
    }
    say.add(" holds ").word(e.word).add(" back");
    const Missing missing = missingFor(f, st.s, line);
    if (missing.line == 0) return say.add(".");
    return say.add(": ").then(notYet(f, line, missing)).add(".");
}

StepSentence displayedFromBufferDirect(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const std::uint64_t line = st.line();
    StepSentence say;
    say.add("User ").number(static_cast<std::uint64_t>(userOfTask(e.task))).add(" displays ");
    say.word(e.word).add(" from its buffer: ");
    switch (st.order()) {
        case OrderName::Agreed: {
            say.add("its priority");
            // Looks in the buffer as it was before the event, because the message has left it in
            // the state after. An unknown priority is left out together with the space before it.
            if (const HeldMessage* was = heldOf(st.heldWas, e.seq);
                was && was->priority.number != 0)
                say.add(" ").value(priorityText(was->priority));
            say.add(" is final and the smallest it holds.");
            break;
        }
        case OrderName::Fifo:
            say.add("every earlier message of ")
                .value(senderName(f, line))
                .add(" has been displayed.");
            break;
        case OrderName::Causal:
            // For a reply the question is the dependency a reader recognises, so it is named;
            // other messages get the general wording.
            if (const std::uint64_t answered = replyToOfLine(f, line); answered != 0)
                say.add("it has displayed ")
                    .word(wordOfLine(f, answered))
                    .add(", which ")
                    .word(wordOfLine(f, line))
                    .add(" answers, and all it depends on.");
            else
                say.add("it has displayed everything ")
                    .word(wordOfLine(f, line))
                    .add(" depends on.");
            break;
        default:
            say.add("nothing holds it back now.");
            break;
    }
    // The note also decides whether the remaining buffer is mentioned at all.
    const std::string note = bufferNote(f, st.s);
    if (!note.empty()) {
        std::vector<std::string> words;
        // In these orders the held `seq` is the scenario line, so it can be turned straight into
        // the message's words.
        for (const std::uint64_t seq : heldSeqs(st.s)) words.push_back(quotedLine(f, seq));
        say.add(" Still held: ")
            .value(stillHeld(std::move(words), ", ", ", "))
            .add("; ")
            .value(note)
            .add(".");
    }
    return say.then(answerNote(st));
}

// What a crash destroys depends on the order: nothing was held without an order, agreed order
// keeps its buffer but forgets the proposals being gathered, and the others lose their buffer and
// keep their counts.
StepSentence crashedDirect(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    StepSentence say;
    if (e.task == SequencerTask) {
        return say.add("The sequencer crashes: order ")
            .add(orderNameText(st.order()))
            .add(" does not use it, so nothing changes.");
    }
    say.value(userName(e.task)).add(" crashes: ");
    if (st.order() == OrderName::None)
        return say.add("with no order it held nothing back.").add(UntilRestart);
    if (st.order() == OrderName::Agreed) {
        // Read from the state after the crash, since what matters here is the messages that
        // survived it.
        const std::vector<std::uint64_t> held = heldSeqs(st.s);
        if (held.empty()) {
            say.add(
                "it keeps the largest priority it has proposed or seen agreed (it holds no "
                "message)");
        } else {
            std::vector<std::string> items;
            for (const std::uint64_t seq : held) {
                std::string item = quotedLine(f, seq);
                const HeldMessage* h = heldOf(st.s.buffer, seq);
                // A held message may not have a priority to show yet. A word marked "final" waits
                // just for smaller ones to go, one without the mark still waits for its priority.
                if (h != nullptr && h->priority.number != 0) {
                    item += ' ';
                    item += priorityText(h->priority);
                    if (h->final) item += " final";
                }
                items.push_back(item);
            }
            say.add("it keeps the messages it holds with their priorities, ").value(listed(items));
        }
        // The user's own messages that were collecting proposals at this moment. With the
        // collection gone no final priority can be worked out, which the sentence says in advance.
        const std::vector<std::uint64_t> forgotten = gatheringAt(f, e.task, st.index);
        if (!forgotten.empty()) {
            say.add("; it forgets the proposals it gathered for its own ")
                .value(wordsListed(f, forgotten))
                .add(forgotten.size() == 1 ? ", which will never get its final priority"
                                           : ", which will never get their final priority");
        }
        return say.add(".").add(UntilRestart);
    }
    if (st.lostAtCrash.empty())
        say.add("it held no message back");
    else
        say.add(st.lostAtCrash.size() == 1 ? "it loses the message it held back, "
                                           : "it loses the messages it held back, ")
            .value(wordsListed(f, st.lostAtCrash));
    say.add(st.order() == OrderName::Fifo
                ? "; it keeps count of each sender\u2019s messages it has displayed."
            : st.order() == OrderName::Causal
                ? "; it keeps its count of what it has displayed and sent."
                : "; it keeps what it has displayed.");
    return say.add(UntilRestart);
}

// Mirrors crashedDirect: it first repeats what survived, then counts what arrived in vain. What
// the crash itself took is not counted here, as the crash sentence has told it.
StepSentence restartedDirect(const Step& st) {
    const DownLosses& missed = st.memory.down;
    StepSentence say;
    say.value(userName(st.e.task)).add(" restarts: ");
    switch (st.order()) {
        case OrderName::Fifo:
            say.add("it has its count of each sender\u2019s messages displayed");
            break;
        case OrderName::Causal:
            say.add("it has its count of what it has displayed and sent");
            break;
        case OrderName::Agreed:
            say.add("it has the messages it holds and their priorities");
            break;
        default:
            say.add("it displays what arrives from now on");
            break;
    }
    if (missed.all == 0) return say.add("; nothing reached it while it was down.");
    std::vector<std::string> parts;
    // Skips a kind that did not occur and picks singular or plural: 2 copies, 1 proposal and no
    // final give the parts "2 messages" and "1 proposal".
    const auto part = [&parts](std::size_t n, const char* one, const char* many) {
        if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    part(missed.copies, "message", "messages");
    part(missed.proposals, "proposal", "proposals");
    part(missed.finals, "final priority", "final priorities");
    // The parts can be empty although something was lost, if its parcel is none of the three
    // counted kinds; then the bare total is given.
    const std::string what =
        parts.empty() ? std::to_string(missed.all) + (missed.all == 1 ? " thing" : " things")
                      : listed(parts);
    // Follows the total and not the single parts: 1 message and 1 proposal make 2, so the verb is
    // "are".
    const bool one = missed.all == 1;
    say.add("; ").value(what).add(" reached it while it was down and ");
    say.add(one ? "is lost for good" : "are lost for good");
    switch (st.order()) {
        case OrderName::None:
            return say.add(one ? ": with no order, nothing waits for it."
                               : ": with no order, nothing waits for them.");
        case OrderName::Fifo:
            return say.add(
                ": a later message of a sender whose message it missed would wait for that one "
                "for ever.");
        case OrderName::Causal:
            return say.add(": a message that depends on one it missed would wait for it for ever.");
        case OrderName::Agreed:
            return say.add(one ? ": no one sends it again." : ": no one sends them again.");
        default:
            return say.add(".");
    }
}

// Here nothing is sent again, so each loss is worded with its lasting effect. `e.task` is the
// receiver that is down; for a proposal `e.user` is the one who made it.
StepSentence lostAtDownDirect(const Step& st) {
    const StepFacts& f = st.facts;
    const RunEvent& e = st.e;
    const std::string who = userName(e.task);
    StepSentence say;
    switch (e.parcel) {
        case Parcel::Copy:
            return say.value(senderName(f, st.line()))
                .add("\u2019s ")
                .word(wordOfLine(f, st.line()))
                .add(" for ")
                .value(who)
                .add(" is lost: ")
                .value(who)
                .add(" is down, and nothing sends it again.");
        case Parcel::Proposal:
            say.add("User ").number(static_cast<std::uint64_t>(e.user)).add("\u2019s proposal ");
            // The space belongs to the priority, so leaving both out does not put two spaces in
            // the text.
            if (e.priority.number != 0) say.value(priorityText(e.priority)).add(" ");
            return say.add("for ")
                .word(wordOfLine(f, st.line()))
                .add(" is lost: its sender, ")
                .value(who)
                .add(", is down.");
        case Parcel::Final:
            say.add("The final priority ");
            if (e.priority.number != 0) say.value(priorityText(e.priority)).add(" ");
            say.add("of ").word(wordOfLine(f, st.line())).add(" for ").value(who);
            say.add(" is lost: ").value(who).add(" is down");
            // Under agreed order the buffer outlives a crash, so the user may still hold the
            // message whose final priority has just been lost; that copy can never be displayed.
            if (!holds(st.s.buffer, st.line())) return say.add(".");
            return say.add(", so the ")
                .word(wordOfLine(f, st.line()))
                .add(" it holds can never become final.");
        default:
            return say.value(taskName(e.task)).add(" is down: what reached it is lost.");
    }
}

// Takes the kinds that need another explanation when there is no sequencer and hands the rest to
// sequencerSays, so a change of wording there can show up in these orders as well.
StepSentence directSays(const Step& st) {
    const RunEvent& e = st.e;
    switch (e.kind) {
        case EventKind::CopySent: {
            StepSentence say;
            const auto forUser = static_cast<std::uint64_t>(e.user);
            say.value(taskName(e.task)).add(" sends ").word(e.word).add(" (").value(e.type);
            say.add(") straight to User ").number(forUser);
            // Under agreed order the receiver answers each copy with a proposal, so the next step
            // is announced instead of the remark on overtaking.
            if (st.order() == OrderName::Agreed)
                return say.add("; User ").number(forUser).add(" will propose a priority for it.");
            return say.add(
                "; no sequencer stands between them, so copies can overtake each other.");
        }
        case EventKind::Displayed:
            return displayedDirect(st);
        case EventKind::HeldBack:
            return heldBackDirect(st);
        case EventKind::DisplayedFromBuffer:
            return displayedFromBufferDirect(st);
        case EventKind::Crashed:
            return crashedDirect(st);
        case EventKind::Restarted:
            return restartedDirect(st);
        case EventKind::LostAtDown:
            return lostAtDownDirect(st);
        default:
            return sequencerSays(st);
    }
}

// The verdicts on the whole run, after its last step.
std::string endNote(const Verdict& verdict) {
    // The verdict sentences are joined with single spaces. The last one may be empty and is tested
    // first, so the text does not end in a space.
    std::string text = "End of the run. ";
    text += agreementSentence(verdict);
    text += ' ';
    text += progressSentence(verdict);
    text += ' ';
    text += senderOrderSentence(verdict);
    text += ' ';
    text += causalOrderSentence(verdict);
    if (const std::string notSent = notSentSentence(verdict); !notSent.empty()) {
        text += ' ';
        text += notSent;
    }
    return text;
}

}  // namespace

// The result has as many entries as the record has events, in the same order, so an index serves
// for both. A record without events gives an empty list and no closing verdict.
std::vector<StepSentence> stepSentences(const RunRecord& record) {
    std::vector<StepSentence> sentences;
    sentences.reserve(record.events.size());
    // Facts and verdict are worked out from the whole record before the walk starts, which lets an
    // early sentence tell what happens later.
    const StepFacts facts = stepFactsOf(record);
    const Verdict verdict = judgeRun(record);
    PageState state = firstPageState(record);
    // Sized once from the starting state, while `known` below tests the live state; the two agree
    // as long as the number of processes does not change during the run.
    std::vector<CrashMemory> memory(state.processes.size());
    // These empty objects are made outside the loop because a step keeps references to them when
    // an event has no user or no known process.
    const ProcessState nobody;
    const CrashMemory noMemory;
    const std::vector<HeldMessage> none;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& e = record.events[i];
        const bool known = e.task >= 0 && static_cast<std::size_t>(e.task) < state.processes.size();
        // The 0 for an unknown task is just a filler; each lookup with it must be guarded by
        // `known` or `ofUser`.
        const auto task = known ? static_cast<std::size_t>(e.task) : 0;
        // Tasks 0 and 1 are not users, so users start at 2.
        const bool ofUser = known && e.task >= 2;
        // Has to be a copy: the event is about to change the buffer, and a reference would show
        // the result instead of what was there before.
        std::vector<HeldMessage> heldWas = ofUser ? state.processes[task].buffer : none;
        bool timers = false;
        if (ofUser && e.kind == EventKind::Crashed) {
            const ProcessState& p = state.processes[task];
            // Must be read before the event is applied. A user that has learnt of number 7 and
            // displayed up to 5 is waiting, so this is true; having displayed up to 7 it is not.
            // With nothing displayed, any learnt number counts.
            timers = state.catchUp[task].learnt > (p.displayed.empty() ? 0 : p.displayed.back());
        }
        // The dividing line of the loop: what is read above belongs to the time before the event,
        // what is read below to the time after it.
        takePageEvent(record, i, state);
        const ProcessState& s = ofUser ? state.processes[task] : nobody;
        std::vector<std::uint64_t> lost;
        if (ofUser && e.kind == EventKind::Crashed) {
            // The loss is the difference between the two buffers. If 5 and 7 were held and the
            // buffer is now empty, both are lost; if the order keeps its buffer, nothing is.
            for (const HeldMessage& h : heldWas)
                if (!holds(s.buffer, h.seq)) lost.push_back(h.seq);
            std::sort(lost.begin(), lost.end());
        }
        if (known && e.kind == EventKind::Crashed) {
            // Wipes the losses of an earlier time down, so a restart reports those since the
            // latest crash. Clearing at the crash and not at the restart keeps the figures
            // available for the restart sentence.
            memory[task] = CrashMemory{};
            memory[task].heldLost = lost.size();
        }
        // The values are matched to the fields of Step by position, so both lists have to be
        // changed together.
        Step step{facts,
                  e,
                  i,
                  state,
                  s,
                  heldWas,
                  lost,
                  timers,
                  known ? memory[task] : noMemory,
                  verdict.runDecimals};
        StepSentence say = facts.bySequencer ? sequencerSays(step) : directSays(step);
        // Counts the loss for the restart sentence to come; losses of the sequencer are counted in
        // the same way as those of a user.
        if (known && e.kind == EventKind::LostAtDown) {
            DownLosses& down = memory[task].down;
            ++down.all;
            if (e.parcel == Parcel::Copy) ++down.copies;
            if (e.parcel == Parcel::Proposal) ++down.proposals;
            if (e.parcel == Parcel::Final) ++down.finals;
        }
        // An extra sentence on top of the one for the event itself, taken from the state just
        // after it. It comes before the closing verdict so that the verdict stays last.
        if (ofUser && s.caughtUp != 0) {
            say.add(" ")
                .value(userName(e.task))
                .add(
                    " has caught up since its restart: it has displayed every number it learnt "
                    "of.");
        }
        // The closing text goes in as a single value, so words from the scenario inside it cannot
        // be mistaken for placeholders.
        if (i + 1 == record.events.size()) say.add(" ").value(endNote(verdict));
        sentences.push_back(std::move(say));
    }
    return sentences;
}

}  // namespace qvaro
