/*
 * Builds the description of a run and, once the run is over, produces the requested results from
 * its record. finishRun renders each output and passes it to the OutputWriter, which may hold back
 * those meant for standard output, so writeKept has to come after it.
 */
#include "cli/run_outputs.h"

#include <string>

#include "cli/output_file.h"
#include "cli/summary_print.h"
#include "console/centre.h"
#include "console/label.h"
#include "core/record/diagram_svg.h"
#include "core/record/replay_page.h"
#include "core/record/shiviz_trace.h"
#include "core/record/summary.h"

namespace qvaro {

// --log does not count here, because finishRun takes its text from run.logLines and not from the
// record.
bool wantsRecord(const Options& options) {
    return options.summary || options.diagram || options.trace || options.html;
}

RunInfo runInfoFor(const Options& options, const std::vector<MessagesQueue>& messages,
                   std::optional<std::uint64_t> seed) {
    RunInfo info;
    info.users = options.users;
    info.messages.reserve(messages.size());
    for (const MessagesQueue& entry : messages) {
        info.messages.push_back(ScenarioRow{entry.incomingMessage.messageType,
                                            entry.incomingMessage.message, entry.waitDuration,
                                            entry.sender, entry.replyTo});
    }
    // The caller supplies the seed, so it need not be the one in options.
    info.seed = seed;
    info.speed = options.speed;
    info.recover = options.recover;
    info.loss = options.loss;
    info.order = options.orderOfRun();
    info.standby = options.standby;
    return info;
}

bool finishRun(const Options& options, const RunRecord& record, const RunEnd& run,
               OutputWriter& files, Terminal& out) {
    // What follows the board starts a line of its own.
    const bool anyLines = (options.seedRandom && record.info.seed) || options.summary ||
                          options.diagram || options.trace || options.html || options.log;
    if (anyLines && !run.boardEndsLine) writeConsole("\n", out);
    // Both parts are needed: the option says a draw was asked for, the record holds the number. A
    // recorded 42 prints "--seed 42 repeats this run".
    if (options.seedRandom && record.info.seed) {
        InfoLabel.printLine("--seed " + std::to_string(*record.info.seed) + " repeats this run",
                            out);
    }
    if (options.summary) writeConsole(renderSummary(record, ConsoleWidth(out)), out);
    bool written = true;
    if (options.diagram) {
        DiagramOptions look;
        look.nameOrder = true;  // a run with options names its order, the sequencer too
        if (options.diagramWidth) look.targetWidth = *options.diagramWidth;
        // The &= evaluates its right side even when written is already false, so a failed diagram
        // does not stop the later files; && would skip them.
        written &= files.writeOrSay(*options.diagram, renderDiagramSvg(record, look), out);
    }
    if (options.trace) written &= files.writeOrSay(*options.trace, renderShivizTrace(record), out);
    if (options.html) written &= files.writeOrSay(*options.html, renderReplayPage(record), out);
    if (options.log) written &= files.writeOrSay(*options.log, std::string(run.logLines), out);
    return written;
}

}  // namespace qvaro
