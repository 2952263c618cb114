#include "cli/run_log.h"

namespace qvaro {

bool logsEventsToOutput(bool anyOption, Terminal& out) { return anyOption && !out.isConsole(); }

void RunLog::line(std::string_view title, const LabelPrinter& label, std::string_view text) {
    const std::string rendered = renderLogLine(title, label, text);
    if (out_ != nullptr) out_->write(rendered);
    if (keep_) kept_ += rendered;
}

}  // namespace qvaro
