/*
 * Reads a finished run's events once, front to back, and keeps what later questions about single
 * steps need. stepFactsOf fills the tables, with watchGaps as a second pass when some user asked
 * for a copy again; the other functions look things up in the resulting StepFacts. missingFor
 * builds on dependsOn, and bufferNote on missingFor, to tell what a buffered message waits for.
 * StepFacts points to the record instead of copying it, so the record must outlive it unchanged.
 * Lines count from 1, while messages are stored from 0.
 */
#include "core/record/step_facts.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/story/effects.h"

namespace qvaro {
namespace {

// A user's gaps as its own timer counts them: it notices a gap when a copy with a
// higher number arrives or when it learns the last number; after a request it
// waits anew; a crash makes it forget the gaps it was waiting out.
struct GapWatch {
    std::uint64_t shown = 0;
    std::set<std::uint64_t> held;
    // Numbers below this were already looked at, so a later notice does not go over them again. It
    // starts at 1, the first number.
    std::uint64_t noticedBelow = 1;
    // For each missing number, the instant its current wait began and the reason.
    std::map<std::uint64_t, std::pair<std::int64_t, std::string>> since;

    // Marks the numbers under `below` that are neither shown nor held. With 2 shown and 5 just
    // held, notice(5) marks 3 and 4; when 7 is held next, the scan starts at 5, skips it as held
    // and marks 6. A number already marked keeps its earlier instant.
    void notice(std::uint64_t below, std::int64_t at, const std::string& why) {
        for (std::uint64_t seq = std::max(noticedBelow, shown + 1); seq < below; ++seq)
            if (held.count(seq) == 0 && since.count(seq) == 0) since[seq] = {at, why};
        noticedBelow = std::max(noticedBelow, below);
    }
};

void watchGaps(const RunRecord& record, StepFacts& facts) {
    std::map<TaskIndex, GapWatch> users;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& e = record.events[i];
        // Tasks 0 and 1 are not users and have no gaps to watch.
        if (e.task < 2) continue;
        GapWatch& u = users[e.task];
        switch (e.kind) {
            case EventKind::Displayed:
            case EventKind::DisplayedFromBuffer:
                u.shown = std::max(u.shown, e.seq);
                u.held.erase(e.seq);
                u.since.erase(e.seq);
                break;
            case EventKind::HeldBack:
                // Held first, then noticed; the copy itself is not part of the gap, as notice
                // stops below its number.
                u.held.insert(e.seq);
                u.notice(e.seq, e.instant, "copy " + std::to_string(e.seq) + " arrived");
                break;
            case EventKind::LastSeqReceived:
                // One more than the last number, because notice excludes its bound and the last
                // message may itself be missing.
                u.notice(e.seq + 1, e.instant,
                         "it learnt that the last number is " + std::to_string(e.seq));
                break;
            case EventKind::ResendRequested: {
                // The old entry is read before it is replaced, so each request is measured from
                // the one before. A gap noticed at 100 with requests at 150 and 210 gives waits
                // since 100 and since 150. Without an entry, waitedSince stays -1.
                const auto found = u.since.find(e.seq);
                if (found != u.since.end()) {
                    facts.waitedSince[i] = found->second.first;
                    facts.noticedBecause[i] = found->second.second;
                }
                u.since[e.seq] = {e.instant, "it asked before"};
                break;
            }
            case EventKind::Crashed:
                u.held.clear();
                u.since.clear();
                // Lets the user notice its gaps afresh. With 2 shown and numbers below 5 already
                // looked at, this goes back to 3, so a copy 6 arriving later marks 3, 4 and 5;
                // otherwise 3 and 4 would be passed over. What was shown survives the crash.
                u.noticedBelow = u.shown + 1;
                break;
            default:
                break;
        }
    }
}

// Tells whether an event can count as the sending of its line; the caller keeps the first that
// does. With a sequencer this is the hand-over, without one an event of the sender's own task on
// that line. Events that say nothing went out, or that it was lost at a down process, do not
// count.
bool firstSends(const RunRecord& record, const RunEvent& e, bool bySequencer) {
    const std::uint64_t line = lineOfEvent(e);
    if (line < 1 || line > record.info.messages.size()) return false;
    if (e.kind == EventKind::NotSent || e.kind == EventKind::LostAtDown ||
        e.kind == EventKind::NotSentDown)
        return false;
    if (bySequencer) return e.kind == EventKind::HandOver;
    return e.task == senderTask(record.info.messages[line - 1].sender);
}

bool displays(const StepFacts&, const ProcessState& p, std::uint64_t line) {
    return std::find(p.displayed.begin(), p.displayed.end(), line) != p.displayed.end();
}

}  // namespace

std::uint64_t lineOfEvent(const RunEvent& event) {
    return event.line != 0 ? event.line : event.seq;
}

// An unknown line and a negative sender both give 0, which is also Main, so the result cannot tell
// whether the line exists.
int senderOfLine(const StepFacts& facts, std::uint64_t line) {
    const auto& messages = facts.record->info.messages;
    return line >= 1 && line <= messages.size() ? std::max(0, messages[line - 1].sender) : 0;
}

std::uint64_t replyToOfLine(const StepFacts& facts, std::uint64_t line) {
    const auto& messages = facts.record->info.messages;
    return line >= 1 && line <= messages.size() ? messages[line - 1].replyTo : 0;
}

// Returns a reference, so the empty word is static; the other words live in the record.
const std::string& wordOfLine(const StepFacts& facts, std::uint64_t line) {
    static const std::string none;
    const auto& messages = facts.record->info.messages;
    return line >= 1 && line <= messages.size() ? messages[line - 1].word : none;
}

std::string quotedWord(const std::string& word) {
    std::string text = "\u201C";
    text += word;
    text += "\u201D";
    return text;
}

std::string senderName(const StepFacts& facts, std::uint64_t line) {
    const int sender = senderOfLine(facts, line);
    return sender == 0 ? "Main" : "User " + std::to_string(sender);
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += k + 1 == items.size() ? " and " : ", ";
        text += items[k];
    }
    return text;
}

// Gathers all tables in one pass, relying on the events standing in the order they happened.
// Entries refer to events by index.
StepFacts stepFactsOf(const RunRecord& record) {
    StepFacts facts;
    facts.record = &record;
    facts.bySequencer = record.info.order == OrderName::Sequencer;
    const std::size_t steps = record.events.size();
    const std::size_t lines = record.info.messages.size();
    // Two tasks besides the users: 3 users give 5 places, 0 to 4. A negative user count is taken
    // as none.
    const std::size_t tasks = static_cast<std::size_t>(2 + std::max(0, record.info.users));
    facts.steps = steps;
    // `steps` is one past the last event, so "never" compares as later than every event and the
    // lookups need no separate test for it.
    facts.sentAt.assign(lines + 1, steps);
    facts.numberOf.assign(lines + 1, 0);
    facts.finalAt.assign(lines + 1, steps);
    facts.sentInOrder.resize(tasks);
    facts.shownInOrder.resize(tasks);
    facts.shownBefore.assign(lines + 1, 0);
    facts.sentBefore.assign(lines + 1, 0);
    facts.waitedSince.assign(steps, -1);
    facts.noticedBecause.resize(steps);
    facts.askedAgain.assign(steps, false);
    facts.proposalCount.assign(steps, 0);
    for (std::size_t k = 1; k <= lines; ++k) {
        if (record.info.messages[k - 1].sender != 0 || record.info.messages[k - 1].replyTo != 0)
            facts.showsNumbers = facts.bySequencer;
    }

    std::vector<std::size_t> proposals(lines + 1, 0);
    std::map<std::pair<int, std::uint64_t>, std::vector<std::size_t>> lostCopies;
    bool anyRequest = false;
    for (std::size_t i = 0; i < steps; ++i) {
        const RunEvent& e = record.events[i];
        const std::uint64_t line = lineOfEvent(e);
        const bool known = line >= 1 && line <= lines;
        if (e.kind == EventKind::Crashed || e.kind == EventKind::Restarted ||
            e.kind == EventKind::LostAtDown || e.kind == EventKind::NotSentDown)
            facts.hasFaults = true;
        const bool knownTask = e.task >= 0 && static_cast<std::size_t>(e.task) < tasks;
        // The test for `steps` keeps the first sending; a repeated one must not move it.
        if (known && facts.sentAt[line] == steps && firstSends(record, e, facts.bySequencer)) {
            facts.sentAt[line] = i;
            if (!facts.bySequencer && knownTask) {
                const auto task = static_cast<std::size_t>(e.task);
                // Both lengths are taken before the line is added, so a message does not count as
                // its own predecessor. The lists only grow at the end, so these lengths keep
                // marking what came before the sending, and dependsOn can cut the lists there
                // later.
                facts.shownBefore[line] = facts.shownInOrder[task].size();
                facts.sentBefore[line] = facts.sentInOrder[task].size();
                facts.sentInOrder[task].push_back(line);
            }
        }
        if (!facts.bySequencer && knownTask && e.task >= 2 &&
            (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer))
            facts.shownInOrder[static_cast<std::size_t>(e.task)].push_back(line);
        // The limit bounds the table's size, which follows the largest number rather than the
        // count of events. Numbers skipped on the way are filled with `steps`. If a number occurs
        // twice, the later event stands, whereas a line keeps the first number it got.
        if (e.kind == EventKind::Sequenced && e.seq <= 10'000'000) {
            if (e.seq >= facts.numberedBy.size()) facts.numberedBy.resize(e.seq + 1, steps);
            facts.numberedBy[e.seq] = i;
            if (known && facts.numberOf[line] == 0) facts.numberOf[line] = e.seq;
        }
        // Only the sender's own task counts, since other tasks may log the same final priority.
        // `known` is tested before the tables are read because the line may lie outside them.
        if ((e.kind == EventKind::FinalSent || e.kind == EventKind::FinalReceived) && known &&
            facts.finalAt[line] == steps &&
            e.task == senderTask(record.info.messages[line - 1].sender))
            facts.finalAt[line] = i;
        // Counts from 1, so 0 marks an event that is no proposal for a known line.
        if (e.kind == EventKind::ProposalReceived && known)
            facts.proposalCount[i] = ++proposals[line];
        // A loss names its user in e.user, a request is logged by the user's own task; userOfTask
        // below brings both to the same key.
        if (e.kind == EventKind::CopyLost) lostCopies[{e.user, e.seq}].push_back(i);
        if (e.kind == EventKind::ResendRequested) {
            anyRequest = true;
            auto found = lostCopies.find({userOfTask(e.task), e.seq});
            if (found != lostCopies.end()) {
                // One request answers for all losses of that copy so far. Lost at events 10 and 14
                // and requested at 20, both are marked; the list is then emptied, so a loss at 25
                // needs a request of its own.
                for (const std::size_t lost : found->second) facts.askedAgain[lost] = true;
                found->second.clear();
            }
        }
    }
    // Only requests receive a waiting time, so without one the second pass would change nothing.
    if (anyRequest) watchGaps(record, facts);
    return facts;
}

std::vector<std::uint64_t> dependsOn(const StepFacts& facts, std::uint64_t line) {
    std::vector<std::uint64_t> lines;
    if (line < 1 || line >= facts.sentAt.size() || facts.sentAt[line] >= facts.steps) return lines;
    const TaskIndex task = facts.record->events[facts.sentAt[line]].task;
    if (task < 0 || static_cast<std::size_t>(task) >= facts.sentInOrder.size()) return lines;
    const auto& shown = facts.shownInOrder[static_cast<std::size_t>(task)];
    const auto& sent = facts.sentInOrder[static_cast<std::size_t>(task)];
    lines.assign(shown.begin(),
                 shown.begin() + static_cast<std::ptrdiff_t>(facts.shownBefore[line]));
    lines.insert(lines.end(), sent.begin(),
                 sent.begin() + static_cast<std::ptrdiff_t>(facts.sentBefore[line]));
    return lines;
}

Missing missingFor(const StepFacts& facts, const ProcessState& p, std::uint64_t line) {
    const OrderName order = facts.record->info.order;
    const auto task = static_cast<std::size_t>(senderTask(senderOfLine(facts, line)));
    static const std::vector<std::uint64_t> none;
    const auto& earlier = task < facts.sentInOrder.size() ? facts.sentInOrder[task] : none;
    if (order == OrderName::Fifo) {
        // The list is in sending order, so the first line not displayed is the oldest one missing,
        // and everything from `line` on came no earlier.
        for (const std::uint64_t other : earlier) {
            if (other == line) break;
            if (!displays(facts, p, other)) return {other, Missing::Why::Earlier};
        }
        return {};
    }
    if (order != OrderName::Causal) return {};
    std::vector<std::uint64_t> missing;
    for (const std::uint64_t other : dependsOn(facts, line))
        if (!displays(facts, p, other)) missing.push_back(other);
    if (missing.empty()) return {};
    const std::uint64_t answered = replyToOfLine(facts, line);
    if (answered != 0 && std::find(missing.begin(), missing.end(), answered) != missing.end())
        return {answered, Missing::Why::Answers};
    // `earlier` also holds lines sent after this one, but `missing` contains only predecessors, so
    // none of those can be chosen.
    for (const std::uint64_t other : missing)
        if (std::find(earlier.begin(), earlier.end(), other) != earlier.end())
            return {other, Missing::Why::Earlier};
    return {missing.front(), Missing::Why::Before};
}

// With the sending at event 4 and the final priority at 9, the line is listed for index 5 to 9:
// the event at `index` itself has not happened yet. Lines never sent drop out, as their sentAt is
// `steps`. Crashes are not considered here; forgotProposals tells about them.
std::vector<std::uint64_t> gatheringAt(const StepFacts& facts, TaskIndex task, std::size_t index) {
    std::vector<std::uint64_t> lines;
    const int user = userOfTask(task);
    for (std::uint64_t line = 1; line < facts.sentAt.size(); ++line) {
        if (senderOfLine(facts, line) != user || facts.sentAt[line] >= index) continue;
        if (facts.finalAt[line] >= index) lines.push_back(line);
    }
    return lines;
}

bool forgotProposals(const StepFacts& facts, TaskIndex task, std::uint64_t line,
                     std::size_t index) {
    if (line < 1 || line >= facts.sentAt.size()) return false;
    const auto& events = facts.record->events;
    // Looks for a crash strictly between the sending and `index`. Sent at 4 and final at 9, a
    // crash at 7 counts and one at 12 does not, as nothing was being gathered any more. For an
    // unsent line the search starts behind the last event and finds nothing.
    for (std::size_t k = facts.sentAt[line] + 1; k < index && k < events.size(); ++k) {
        if (events[k].task == task && events[k].kind == EventKind::Crashed &&
            facts.finalAt[line] >= k)
            return true;
    }
    return false;
}

std::string bufferNote(const StepFacts& facts, const ProcessState& p) {
    if (p.buffer.empty()) return {};
    const OrderName order = facts.record->info.order;
    if (facts.bySequencer) {
        // With a sequencer, messages are displayed in number order without gaps, so the next
        // number is one more than the last displayed. After 2, a buffer with only 4 gives "waiting
        // for 3", one with 3 and 4 gives "3 leaves next".
        const std::uint64_t next = p.displayed.empty() ? 1 : p.displayed.back() + 1;
        const bool holdsNext = std::any_of(p.buffer.begin(), p.buffer.end(),
                                           [next](const HeldMessage& h) { return h.seq == next; });
        return holdsNext ? std::to_string(next) + " leaves next"
                         : "waiting for " + std::to_string(next);
    }
    if (order == OrderName::Agreed) {
        // The lowest priority decides alone: while it is not final, the note names it even if
        // others behind it are final. Messages whose priority number is 0 are passed over, and if
        // no other is left there is no note.
        const HeldMessage* head = nullptr;
        for (const HeldMessage& h : p.buffer)
            if (h.priority.number != 0 && (head == nullptr || h.priority < head->priority))
                head = &h;
        if (head == nullptr) return {};
        return quotedWord(wordOfLine(facts, head->seq)) +
               (head->final ? " leaves next" : " not final yet");
    }
    // Only the lowest line in the buffer is explained, whatever place it has there. If nothing is
    // missing for it, the note stays empty.
    std::uint64_t first = p.buffer.front().seq;
    for (const HeldMessage& h : p.buffer) first = std::min(first, h.seq);
    const Missing missing = missingFor(facts, p, first);
    return missing.line != 0 ? "waiting for " + quotedWord(wordOfLine(facts, missing.line))
                             : std::string{};
}

}  // namespace qvaro
