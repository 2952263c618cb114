#pragma once
// What each process shows at every step of a run, taken from the record's
// fields one event at a time: the replay page's cards (what a user displayed and
// holds back, with the priorities and which are final, down or up, what reached
// it while down, caught up to what, what it waits for at the end and why) and
// the counts of Main and the sequencer. The page shows this state; it does not
// work it out again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

// A message a user holds back: by its number under the sequencer, by its line
// under the other orders (the event's seq), with its line in the scenario.
struct HeldMessage {
    std::uint64_t seq = 0;
    std::uint64_t line = 0;
    Priority priority{};  // under agreement: its proposal, then the agreed one
    bool final = false;   // the priority is the agreed one
    bool operator==(const HeldMessage&) const = default;
};

// Why a user waits once nothing more can come: the fields of its Stuck event.
struct Waiting {
    std::uint64_t seq = 0;  // the number or line it waits for; 0 while it does not wait
    WaitCause cause = WaitCause::None;
    int whose = 0;
    bool operator==(const Waiting&) const = default;
};

// One process's card: Main (task 0), the sequencer (task 1) or a user.
struct ProcessState {
    // The messages handed over (Main) or first sent (a user) so far; for the
    // sequencer, the last number it gave.
    std::uint64_t sent = 0;
    std::uint64_t lastNumber = 0;
    // A user's: what it displayed in display order (seq as the events say it),
    // and what it holds back, in the order it would display them: by priority
    // under agreement, by seq otherwise.
    std::vector<std::uint64_t> displayed;
    std::vector<HeldMessage> buffer;
    std::uint64_t lastKnown = 0;  // the last number the sequencer told it
    std::size_t lostCopies = 0;   // copies the link lost on their way to it
    // Crashes: down since when (-1 while up), how many things reached it down.
    std::int64_t downSince = -1;
    std::size_t lostAtDown = 0;
    // Under the sequencer, after a restart: the number it caught up to, on the
    // step that did it alone (0 otherwise).
    std::uint64_t caughtUp = 0;
    Waiting waiting;
    bool operator==(const ProcessState&) const = default;
};

// The state of every process, by task (Main, the sequencer, then User 1 ..).
struct PageState {
    std::vector<ProcessState> processes;
    // A user's progress in catching up after a restart under the sequencer: not
    // shown, but the state the next step starts from.
    struct CatchUp {
        bool catching = false;
        std::uint64_t learnt = 0;  // the largest number learnt of since it last went down
        std::uint64_t missed = 0;  // the largest number lost at a crash or while down
    };
    std::vector<CatchUp> catchUp;  // by task
    std::vector<bool> sentLines;   // by line: its first sending has been counted
};

// The state before the first event of `record`: every process up and empty.
PageState firstPageState(const RunRecord& record);

// The state after the record's event `index`, from the state before it.
void takePageEvent(const RunRecord& record, std::size_t index, PageState& state);

// The state after the first `steps` events.
PageState pageStateAfter(const RunRecord& record, std::size_t steps);

}  // namespace qvaro
