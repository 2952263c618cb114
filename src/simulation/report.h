#pragma once
// What every reporting task of a run shares: the board, the live area, the clock
// that stamps its lines, and where its events are recorded.

#include <cstdint>
#include <string_view>

#include "console/board.h"
#include "console/live_area.h"
#include "record/run_record.h"
#include "simulation/clock.h"
#include "simulation/effects.h"
#include "simulation/run_time.h"

namespace qvaro {

struct Reporter {
    SectionBoard& board;
    LiveArea& area;
    Clock& clock;
    Recorder* recorder = nullptr;   // none: nothing is recorded
    const RunTime* time = nullptr;  // none: every instant is 0

    // Measured run time now.
    std::int64_t runTimeNow() const { return time != nullptr ? time->now() : 0; }
};

// Appends the line to the section, records the event (its text is `text`
// without a final line end) and redraws, all under the board's lock.
void report(const Reporter& reporter, int section, std::string_view line, std::string_view text,
            RunEvent event);

// Reports one line of a task: its labelled text with a line end, and its event.
void show(const Reporter& reporter, const BoardLine& line);

}  // namespace qvaro
