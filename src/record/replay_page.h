#pragma once
// The run as one self-contained web page that replays it: the diagram with a
// time cursor, step controls and the users' buffers at every step.

#include <string>

#include "record/run_record.h"

namespace qvaro {

std::string renderReplayPage(const RunRecord& record);

}  // namespace qvaro
