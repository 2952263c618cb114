/*
 * Replays a run over the page state and writes, for each event, only what it changed on the card
 * of the event's own task. pageChangesJson keeps one running state: it saves the card, lets
 * takePageEvent advance the state, and has appendDifference compare the two. Entry i of the array
 * belongs to event i, so an event without a change still writes an empty entry.
 */
#include "core/record/page_changes.h"

#include <algorithm>
#include <cstdint>

#include "core/record/page_state.h"
#include "core/record/replay_json.h"
#include "core/record/step_facts.h"
#include "core/story/priority.h"
#include "core/story/wait_words.h"

namespace qvaro {
namespace {

const char* causeName(WaitCause cause) {
    switch (cause) {
        case WaitCause::ProposalDown:
            return "proposal-down";
        case WaitCause::ProposalMissed:
            return "proposal-missed";
        case WaitCause::FinalForgotten:
            return "final-forgotten";
        case WaitCause::FinalWhileDown:
            return "final-while-down";
        case WaitCause::None:
            break;
    }
    return "";
}

// Appends name and value pairs to an array that is already open and has its first element, hence
// the comma before each name: number("s", 3) adds ,"s",3. A value passed to field must already be
// JSON, as it is not quoted here. The string is held by reference and must outlive the object.
class Change {
public:
    explicit Change(std::string& out) : out_(out) {}
    void field(const char* name, const std::string& value) {
        out_ += ",\"";
        out_ += name;
        out_ += "\",";
        out_ += value;
    }
    template <typename Number>
    void number(const char* name, Number value) {
        field(name, std::to_string(value));
    }

private:
    std::string& out_;
};

// The whole entry is compared with ==, not just its seq. An entry that differs after the step is
// thus missing from the other buffer on both sides, and gives a removal followed by an insertion.
bool contains(const std::vector<HeldMessage>& buffer, const HeldMessage& held) {
    return std::find(buffer.begin(), buffer.end(), held) != buffer.end();
}

// The fields of one card that differ after a step, in the order the page
// applies them: the buffer's removals before its insertions.
// `a` is the card before without its displayed messages, of which there were `shown`.
void appendDifference(const StepFacts& facts, TaskIndex task, const ProcessState& a,
                      std::size_t shown, const std::string& noteWas, const ProcessState& b,
                      Change& change) {
    if (a.sent != b.sent) change.number("s", b.sent);
    if (a.lastNumber != b.lastNumber) change.number("n", b.lastNumber);
    // Starts at the old count because the list only grows: with 4 shown before and 6 now, the
    // entries at 4 and 5 are written.
    for (std::size_t k = shown; k < b.displayed.size(); ++k) change.number("d", b.displayed[k]);
    for (const HeldMessage& held : a.buffer)
        if (!contains(b.buffer, held)) change.number("r", held.seq);
    // Each insertion carries its index in the new buffer. Going upwards, the places before it are
    // already filled: from 5, 7 to 5, 6, 7 the message 6 is written with place 1.
    for (std::size_t place = 0; place < b.buffer.size(); ++place) {
        const HeldMessage& held = b.buffer[place];
        if (contains(a.buffer, held)) continue;
        std::string value = "[";
        value += std::to_string(held.seq);
        value += ',';
        value += std::to_string(held.line);
        value += ",\"";
        if (held.priority.number != 0) value += priorityText(held.priority);
        value += "\",";
        value += held.final ? '1' : '0';
        value += ',';
        value += std::to_string(place);
        value += ']';
        change.field("h", value);
    }
    if (a.lastKnown != b.lastKnown) change.number("k", b.lastKnown);
    if (a.lostCopies != b.lostCopies) change.number("l", b.lostCopies);
    if (a.downSince != b.downSince) change.number("x", b.downSince);
    if (a.lostAtDown != b.lostAtDown) change.number("a", b.lostAtDown);
    if (a.caughtUp != b.caughtUp) change.number("c", b.caughtUp);
    if (task >= 2) {
        // The note is compared as text, and one that has become empty is written too, so that the
        // page clears the old words.
        if (std::string note = bufferNote(facts, b); note != noteWas) {
            std::string value;
            appendJsonString(value, note);
            change.field("t", value);
        }
    }
    if (!(a.waiting == b.waiting)) {
        // The words as the verdict says them, for the card and the sentence.
        std::string value = "[";
        value += std::to_string(b.waiting.seq);
        value += ",\"";
        value += causeName(b.waiting.cause);
        value += "\",";
        value += std::to_string(b.waiting.whose);
        value += ',';
        appendJsonString(value, waitWords(b.waiting.cause, b.waiting.whose, b.waiting.seq,
                                          userOfTask(task), "message"));
        value += ']';
        change.field("w", value);
    }
}

}  // namespace

std::string pageChangesJson(const RunRecord& record) {
    std::string out = "[";
    out.reserve(16 * record.events.size() + 2);
    PageState state = firstPageState(record);
    const StepFacts facts = stepFactsOf(record);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        if (i > 0) out += ',';
        const TaskIndex task = record.events[i].task;
        // An event whose task has no card is not applied to the state either, but keeps its place
        // in the array.
        const bool known = task >= 0 && static_cast<std::size_t>(task) < state.processes.size();
        if (!known) {
            out += "[]";
            continue;
        }
        // The card before, but for its displayed messages, which only grow: copying
        // them at every step would take time in the square of the run's length.
        ProcessState& live = state.processes[static_cast<std::size_t>(task)];
        // The list is swapped out, the card copied without it, and the list swapped back before
        // bufferNote or takePageEvent sees the card.
        std::vector<std::uint64_t> displayed;
        displayed.swap(live.displayed);
        const ProcessState before = live;
        live.displayed.swap(displayed);
        const std::size_t shown = live.displayed.size();
        // Must be worked out before takePageEvent, which changes this same card in place.
        const std::string noteWas = task >= 2 ? bufferNote(facts, live) : std::string{};
        takePageEvent(record, i, state);
        const std::size_t start = out.size();
        out += '[';
        out += std::to_string(task);
        const std::size_t bare = out.size();
        Change change(out);
        // The card is looked up again by index, so this does not rely on the earlier reference
        // after the state was advanced.
        appendDifference(facts, task, before, shown, noteWas,
                         state.processes[static_cast<std::size_t>(task)], change);
        // Nothing was added after the task number, so the opened entry is cut off again and
        // replaced by an empty one.
        if (out.size() == bare) {
            out.resize(start);
            out += "[]";
        } else {
            out += ']';
        }
    }
    out += ']';
    return out;
}

}  // namespace qvaro
