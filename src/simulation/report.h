#pragma once
// What every reporting task of a run shares: the board, the live area and the clock
// that stamps its lines.

#include "console/board.h"
#include "console/live_area.h"
#include "simulation/clock.h"

namespace qvaro {

struct Reporter {
    SectionBoard& board;
    LiveArea& area;
    Clock& clock;
};

}  // namespace qvaro
