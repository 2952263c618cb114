#pragma once
// What a task does with one input, as plain values: the board lines it logs and
// what it puts on its way. The tasks of a live run report the lines and hand the
// sends to their links; a story schedules them in run time; a computation
// without waiting only keeps the events.

#include <cstdint>
#include <string>
#include <vector>

#include "core/scenario/messages.h"
#include "core/story/line_kind.h"
#include "core/story/priority.h"
#include "core/story/run_record.h"

namespace qvaro {

// The board's sections: Main's, the Sequencer's, then one per user.
inline constexpr int MainSection = 0;
inline constexpr int SequencerSection = 1;
// The standby's, in a run with one: past every user's, shown after the Sequencer's.
inline constexpr int StandbySection = 11;
// The board section of a sender: 0 Main, 2 + u - 1 for User u.
constexpr int senderSection(int sender) { return sender == 0 ? MainSection : 2 + sender - 1; }
// The task that logs a sender's lines: Main's, or User u's.
constexpr TaskIndex senderTask(int sender) { return sender == 0 ? MainTask : userTask(sender); }

// One line of a board section, with its event.
struct BoardLine {
    int section = 0;
    LineKind kind = LineKind::Info;
    std::string text;  // without label, colour or line end
    RunEvent event;
};

// Something a task puts on its way.
struct Outgoing {
    enum class Kind : std::uint8_t {
        // A copy for `user`, from the sequencer (numbered message.seq) or straight
        // from its sender (message.seq 0: its place is message.line).
        Copy,
        Announcement,  // the sequencer tells `user` the last number, message.seq
        Request,       // `user` asks the sequencer for message.seq, sending message.attempt
        Timer,         // `user` starts waiting for message.seq
        Uplink,        // `user` sends its message to the sequencer
        // Agreement without a sequencer: message.line is the message.
        Proposal,  // `user` proposes `priority` to the message's sender
        Final,     // the message's sender tells `user` the agreed `priority`
        // With recovery: the sequencer starts waiting for quiet after giving
        // message.seq; if it gives no other number meanwhile, it tells every
        // user that number again.
        Quiet,
        // With a standby. The sequencer's heartbeat to the standby, every
        // resend timeout while it is up: a timer at the sequencer.
        Beat,
        // What the standby hears: a copy of the sequencer's, or its heartbeat
        // (message.kind LastSeq, never lost).
        Feed,
        Silence,  // the standby waits `wait` for a word from the sequencer
        // The takeover's messages, never lost: the standby asks `user` for its
        // report; `user` answers; the standby sends `user` a copy on under its
        // number, or tells it that number message.seq is void; it tells sender
        // `user` (0 Main) that it numbers from now on.
        Ask,
        Report,
        SentOn,
        Void,
        Told,
        Gathered,  // the standby has waited `wait` for the reports
    };
    Kind kind = Kind::Copy;
    int user = 0;
    MulticastMessage message;
    Priority priority{};  // what a Proposal or Final carries; none for the other kinds
    // An Uplink, Request or Quiet for the standby that took over, rather than
    // for the sequencer: where it goes is fixed when it leaves.
    bool toStandby = false;
    std::int64_t wait = 0;  // a Silence's or Gathered's span, run-time nanoseconds
};

struct Effects {
    std::vector<BoardLine> lines;
    std::vector<Outgoing> sends;
    int displayed = 0;  // messages displayed by this input
};

}  // namespace qvaro
