#pragma once
// What a task does with one input, as plain values: the board lines it logs and
// what it puts on its way. The tasks of a live run report the lines and hand the
// sends to their links; a story schedules them in run time; a computation
// without waiting only keeps the events.

#include <cstdint>
#include <string>
#include <vector>

#include "record/run_record.h"
#include "simulation/messages.h"

namespace qvaro {

struct LabelPrinter;

// One line of a board section, with its event.
struct BoardLine {
    int section = 0;
    const LabelPrinter* label = nullptr;
    std::string text;  // without label, colour or line end
    RunEvent event;
};

// Something a task puts on its way.
struct Outgoing {
    enum class Kind : std::uint8_t {
        Copy,          // the sequencer's copy for `user`
        Announcement,  // the sequencer tells `user` the last number, message.seq
        Request,       // `user` asks the sequencer for message.seq, sending message.attempt
        Timer,         // `user` starts waiting for message.seq
        Uplink,        // `user` sends its message to the sequencer
    };
    Kind kind = Kind::Copy;
    int user = 0;
    MulticastMessage message;
};

struct Effects {
    std::vector<BoardLine> lines;
    std::vector<Outgoing> sends;
    int displayed = 0;  // messages displayed by this input
};

}  // namespace qvaro
