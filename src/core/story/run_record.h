#pragma once
// The run record: every event of a run once, as a plain value, in the order in
// which the events were reported on the board. The diagram, the trace, the
// summary and the replay page are all made from it after the run.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/scenario/order_name.h"
#include "core/scenario/process_fault.h"
#include "core/scenario/standby_kind.h"

namespace qvaro {

// Who logged an event: 0 Main, 1 Sequencer, 1 + u for User u (u from 1).
using TaskIndex = int;
inline constexpr TaskIndex MainTask = 0;
inline constexpr TaskIndex SequencerTask = 1;
constexpr TaskIndex userTask(int user) { return 1 + user; }
// The user number of a user's task; 0 for Main and the Sequencer.
constexpr int userOfTask(TaskIndex task) { return task >= 2 ? task - 1 : 0; }
// The standby's task, in a run with one: past every user a run can have, so
// that the users keep their tasks (see isStandbyTask).
inline constexpr TaskIndex StandbyTask = 11;

enum class EventKind : std::uint8_t {
    HandOver,             // Main: a message handed to the sequencer; seq is its place, from 1
    Sequenced,            // Sequencer: a message taken and numbered (the receive of a hand-over)
    CopySent,             // Sequencer: a copy handed to the link towards `user` (a send)
    Displayed,            // User: a copy arrived in order and was displayed (a receive)
    HeldBack,             // User: a copy arrived early and was held back (a receive)
    DisplayedFromBuffer,  // User: a held-back copy displayed (a local event)
    // Losses and their recovery.
    CopyLost,               // User's section, reported by the link: the copy never arrives
    ResendRequested,        // User: asks the sequencer for seq again (a send)
    ResendRequestReceived,  // Sequencer: took a request from `user` (a receive)
    CopyResent,             // Sequencer: the copy sent again to `user` (a send)
    LastSeqSent,            // Sequencer: told `user` the last number, seq (a send)
    LastSeqReceived,        // User: learnt the last number, seq (a receive)
    DuplicateIgnored,       // User: a copy it had displayed or was holding (a receive)
    Stuck,                  // User: nothing more can come; waiting for seq
    // Orders without a sequencer, where seq is the message's line. A copy sent
    // straight from its sender is a CopySent of the sender's task.
    SequencerUnused,   // Sequencer: the order does without it (at the start)
    DisplayedOwn,      // User: displayed its own message as it sent it (a local event)
    ProposalSent,      // User: proposed a priority for the message to its sender (a send)
    ProposalReceived,  // Sender: took the proposal of `user` (a receive)
    FinalSent,         // Sender: told `user` the agreed priority (a send)
    FinalReceived,     // User: learnt the agreed priority (a receive, or local for its own)
    // A reply its user never sent, since it never displayed what the reply answers
    // (seq: that message as the run numbers it, 0 when it was never sent either).
    NotSent,
    // Processes that crash: the process's task logs them (the sequencer's or a user's).
    Crashed,     // the process went down, losing its timers and what it did not keep
    Restarted,   // the process came back with what it kept
    LostAtDown,  // something reached the process while it was down (`user`: the other end)
    // A user's message that was due while its user was down (seq 0; `line` the message).
    NotSentDown,
    // A standby's takeover: the standby's task logs them but where a user's is named.
    SilenceNoticed,   // Standby: heard nothing for too long; seq the highest number it saw
    TakeoverStarted,  // Standby: takes over; seq the first number it asks the users from
                      // (careful) or gives next (careless)
    ReportAsked,      // Standby: asked `user` for its report (a send); seq as above
    ReportGiven,      // User: answered the standby (a receive and a send); seq its last displayed
    ReportReceived,   // Standby: took `user`'s report (a receive); seq its last displayed
    SentOn,           // Standby: sent `user` a copy under the number the sequencer gave it
    NumberVoid,       // Standby: told `user` that number seq names no message
    VoidReceived,     // User: learnt that number seq names no message (a receive)
    VoidSkipped,      // User: passed over the void number seq in sequence (a local event)
    SendersTold,      // Standby: told sender `user` (0 Main) which of its lines it has numbered
    ToldReceived,     // Main or User: learnt of the new sequencer; resends what was not numbered
    NewNumbering,     // Standby: numbers messages from now on, from seq
    LateCopyIgnored,  // Standby: a copy from the old sequencer after the takeover began
};
// The last kind of the list above: a new kind goes before this line and here.
inline constexpr EventKind LastEventKind = EventKind::LateCopyIgnored;

// Whether the event is a user displaying a message.
constexpr bool isDisplayEvent(EventKind kind) {
    return kind == EventKind::Displayed || kind == EventKind::DisplayedFromBuffer ||
           kind == EventKind::DisplayedOwn;
}

// What reached a process while it was down: the parcel a LostAtDown event stands for.
enum class Parcel : std::uint8_t {
    None,
    Copy,          // a copy of a message for the user
    Announcement,  // the sequencer's last number for the user
    Final,         // a message's final priority for the user
    Proposal,      // another user's proposal for a message the user sent
    HandOver,      // Main's message for the sequencer
    Uplink,        // a user's message for the sequencer
    Request,       // a user's request for a resend, for the sequencer
};

// Why a stopped user waits, where a crash is the cause (a Stuck event under
// agreement); the number or line it waits for is the event's seq.
enum class WaitCause : std::uint8_t {
    None,
    ProposalDown,    // waits for `whose` proposal; `whose` is down
    ProposalMissed,  // waits for `whose` proposal; `whose` was down when the message came
    FinalForgotten,  // waits for the final priority; its sender `whose` crashed before announcing
                     // it
    FinalWhileDown,  // waits for the final priority; it came while this user was down
};

// A message's place under agreement: a number, then the user who proposed it to
// break ties, written "1.2". Number 0 is no priority.
struct Priority {
    std::uint64_t number = 0;
    int user = 0;  // the proposing user
    bool operator<(const Priority& other) const {
        return std::tie(number, user) < std::tie(other.number, other.user);
    }
    bool operator==(const Priority&) const = default;
};

struct RunEvent {
    TaskIndex task = MainTask;
    EventKind kind = EventKind::HandOver;
    int user = 0;  // the user (from 1) a copy, request or announcement is for or from; 0 for none
    std::uint64_t seq = 0;
    // Which sending of a copy or request this is: 0 the first, 1 the first resend, and so on.
    // A receive carries the attempt of the send it matches.
    int attempt = 0;
    std::string type;  // the message type: "text", "image" or "video"
    std::string word;  // as typed: may hold any bytes
    // Run time in nanoseconds since the run began: the scheduled instant in a seeded
    // run, the measured time multiplied by the speed otherwise.
    std::int64_t instant = 0;
    // The board line's text without label, colour or line end (it quotes the word).
    std::string text;
    // The message's line in the scenario (from 1), where the event is about one
    // message and the run knows it; 0 otherwise.
    std::uint64_t line = 0;
    // Facts the engine knows where it logs the event, for readers that must not
    // read the board line back:
    // the priority a proposal or final priority names (also one lost at a down process);
    Priority priority{};
    // what a LostAtDown event stands for;
    Parcel parcel = Parcel::None;
    // why a Stuck user waits, and whose part it lacks (a user; 0 for none);
    WaitCause cause = WaitCause::None;
    int whose = 0;
    // the random part of a copy's or uplink's delay in whole seconds, on the
    // event that receives it (-1 where none was drawn or it is unknown).
    int drawn = -1;
    // the lines a takeover names: the messages a report holds (ReportGiven,
    // ReportReceived), a sender's lines numbered (SendersTold) or sent again
    // (ToldReceived), by line.
    std::vector<std::uint64_t> lines{};
    bool operator==(const RunEvent&) const = default;
};

// One message of the scenario, as the tables show it.
struct ScenarioRow {
    std::string type;
    std::string word;
    std::int64_t pause = 0;  // nanoseconds before this message; 0 for the first
    int sender = 0;          // 0 Main, u for User u
    // A reply: the line (from 1) of the message it answers, sent `pause` after its
    // sender displayed that one; 0 for a message sent at its place in the scenario.
    std::uint64_t replyTo = 0;
};

// What was run: the scenario and the options that shape the story.
struct RunInfo {
    int users = 3;
    // In scenario order. Main alone sends its messages in that order, so message k
    // gets seq k; when users send, the sequencer numbers them as they reach it
    // (sequenceNumbers tells which number each line got).
    std::vector<ScenarioRow> messages;
    std::optional<std::uint64_t> seed;  // given, or drawn by --seed random
    std::optional<double> speed;        // only when given
    bool recover = false;               // resends were on
    std::optional<double> loss;         // only when given
    // The order of delivery: the sequencer (the program's own), none, fifo,
    // "causal" or "agreed".
    OrderName order = OrderName::Sequencer;
    // A standby beside the sequencer, and how it takes over; none in most runs.
    std::optional<StandbyKind> standby{};
    // The scenario's crash and restart lines, in its order; none in most runs.
    std::vector<ProcessFault> faults;
};

struct RunRecord {
    RunInfo info;
    // In run-time order: a story's as it told them, a measured run's after sortByRunTime.
    std::vector<RunEvent> events;
};

// Where a run reports its events; handed to the run like the clock. Called under
// the board's lock, so implementations need no lock of their own.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void record(RunEvent event) = 0;
};

// Keeps nothing: the run of a program asked for no record.
class NullRecorder final : public Recorder {
public:
    void record(RunEvent) override {}
};

// Keeps every event in memory.
class MemoryRecorder final : public Recorder {
public:
    void record(RunEvent event) override { events.push_back(std::move(event)); }
    std::vector<RunEvent> events;
};

// Puts the events of a run in run-time order, the same on every run of a seeded
// scenario: by instant, then Main before the Sequencer before the users, each
// task's own events keeping their order. Board order across tasks depends on
// how the threads met; this order does not. A task whose measured instants went
// back (a wall clock set back) keeps its order by counting such an event at
// the instant of the one before it.
void sortByRunTime(std::vector<RunEvent>& events);

// Whether the task is the standby's in this record: only a run with a standby
// has one, and a record of more users than a run can have keeps task 11 a user's.
inline bool isStandbyTask(const RunInfo& info, TaskIndex task) {
    return task == StandbyTask && info.standby.has_value();
}

// The number the sequencer gave each message, by its line (index 0 unused; 0 for a
// line it never numbered, and for every line under an order without a sequencer);
// a message numbered again by a standby that took over, its later number.
std::vector<std::uint64_t> sequenceNumbers(const RunRecord& record);

// The event name as the trace and the page spell it: "hand-over", "copy sent", ...
const char* eventKindName(EventKind kind);

}  // namespace qvaro
