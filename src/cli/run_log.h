#pragma once
// The run's board lines as a log of lines: on standard output as they happen
// when it is no console and the command line has an option, and kept for
// --log FILE.

#include <string>
#include <string_view>

#include "console/event_log.h"
#include "console/terminal.h"

namespace qvaro {

// Whether a run writes its events to standard output as lines, once each, and
// its final board once at the end, instead of drawing the board at every event:
// when the command line has an option and standard output is no console. The
// run without options keeps drawing, whatever standard output is.
bool logsEventsToOutput(bool anyOption, Terminal& out);

class RunLog final : public EventLog {
public:
    // `out`: where each line is written as it happens, coloured as the run is, or
    // none; `keep`: whether the lines are kept for a file, without colour.
    RunLog(Terminal* out, bool keep) : out_(out), keep_(keep) {}

    void line(std::string_view title, const LabelPrinter& label, std::string_view text) override;

    // The lines kept so far; read once the run is over.
    const std::string& kept() const { return kept_; }

private:
    Terminal* out_;
    bool keep_;
    std::string kept_;
};

}  // namespace qvaro
