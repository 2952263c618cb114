#include "cli/run_log.h"

namespace qvaro {

bool logsEventsToOutput(bool anyOption, Terminal& out) { return anyOption && !out.isConsole(); }

void RunLog::line(std::string_view title, const LabelPrinter& label, std::string_view text) {
    // Standard output's lines are coloured as the run is; a file's never are.
    if (out_ != nullptr) out_->write(renderLogLine(title, label, text));
    if (keep_) kept_ += renderLogLine(title, label, text, false);
}

}  // namespace qvaro
