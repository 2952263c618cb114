#pragma once
// What a run leaves behind on request once its final board stands: the line
// that repeats a drawn seed, the summary, and the diagram, trace and page files.

#include <optional>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/story/run_record.h"

namespace qvaro {

// Whether the run must keep a record: some output is made from it.
bool wantsRecord(const Options& options);

// The description of the run that the outputs show.
RunInfo runInfoFor(const Options& options, const std::vector<MessagesQueue>& messages,
                   std::optional<std::uint64_t> seed);

// What the run itself leaves for what follows it.
struct RunEnd {
    // Whether the final board left the cursor at the start of a line: on a
    // console, or written a row a line; elsewhere the drawings ran together.
    bool boardEndsLine = false;
    std::string_view logLines;  // the run's events as lines, for --log
};

// Writes, in this order, the seed line (for a drawn seed), the summary, then the
// files; a file that cannot be written gets one ERROR line naming it and the
// reason, and the others are still written. False when any file failed.
bool finishRun(const Options& options, const RunRecord& record, const RunEnd& run,
               OutputWriter& files, Terminal& out);

}  // namespace qvaro
