#pragma once
// The run as a log that ShiViz reads: its parser expression, an empty line (no
// delimiter), then per event the task with its vector clock and the event's text.

#include <string>
#include <string_view>

#include "core/story/run_record.h"

namespace qvaro {

// The expression on the log's first line; names the host, clock and event parts.
inline constexpr std::string_view ShivizParserExpression =
    R"((?<host>\S*) (?<clock>{.*})\n(?<event>.*))";

// The task's name without blanks: "Main", "Sequencer", "User1", ..., and "Standby"
// for a run's standby.
std::string traceHostName(const RunInfo& info, TaskIndex task);

// The whole log, valid UTF-8, one event text a line. Clock keys are the tasks that
// log events, sorted by bytes ("Main" < "Sequencer" < "User1" < "User10" < "User2"),
// entries that are still 0 left out, written {"Main":1, "Sequencer":2}.
std::string renderShivizTrace(const RunRecord& record);

}  // namespace qvaro
