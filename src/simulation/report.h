#pragma once
// What every reporting task of a run shares: the board, the live area, the clock
// that stamps its lines, and where its events are recorded and logged.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/board.h"
#include "console/event_log.h"
#include "console/label.h"
#include "console/live_area.h"
#include "core/story/effects.h"
#include "core/story/run_record.h"
#include "simulation/clock.h"
#include "simulation/run_clock.h"

namespace qvaro {

struct Reporter {
    SectionBoard& board;
    LiveArea& area;
    Clock& clock;
    Recorder* recorder = nullptr;   // none: nothing is recorded
    const RunTime* time = nullptr;  // none: every instant is 0
    EventLog* log = nullptr;        // none: the lines go to the board alone

    // Measured run time now.
    std::int64_t runTimeNow() const { return time != nullptr ? time->now() : 0; }
};

// The title of a section in log lines: "Main", "Sequencer", "User 2".
std::string logTitle(int section);

// Appends the labelled text, with one line end, to the section as one board
// line; records the event (its text is `text` without a final line end), logs
// the line and redraws, all under the board's lock.
void report(const Reporter& reporter, int section, const LabelPrinter& label, std::string_view text,
            RunEvent event);

// Reports one line of a task: its labelled text with a line end, and its event.
void show(const Reporter& reporter, const BoardLine& line);

}  // namespace qvaro
