#include "cli/live_run.h"

#include <mutex>
#include <string>
#include <utility>

#include "cli/run_log.h"
#include "cli/run_outputs.h"
#include "simulation/clock.h"
#include "simulation/program_random.h"

namespace qvaro {

bool runLive(RunState& state, const Options& options, bool withOptions,
             const std::vector<MessagesQueue>& messages, const Scenario* lesson,
             std::optional<std::uint64_t> storySeed, OutputWriter& files, Terminal& out) {
    RunPlan plan;
    plan.users = options.users;
    plan.speed = options.playbackSpeed();
    plan.seed = storySeed;
    if (lesson) {
        plan.copies = lesson->copies;
        plan.faults = lesson->faults;
    }
    plan.loss = options.loss.value_or(0);
    plan.recover = options.recover;
    if (options.resendAfter) plan.resendAfter = *options.resendAfter;
    plan.order = options.orderOfRun();
    plan.standby = options.standby;
    plan.nameOrder = withOptions;  // a run with options names its order, the sequencer too
    // The tasks may still report to these after the run.
    static MemoryRecorder& recorder = *new MemoryRecorder;
    // Through a file or a pipe, a run with options writes each event once as a
    // line and its final board once, rather than the whole board per event.
    const bool linesOut = logsEventsToOutput(withOptions, out);
    static RunLog& log = *new RunLog(linesOut ? &out : nullptr, options.log.has_value());

    runSimulation(messages, state,
                  SimulationDeps{out, wallClock(), realSleeper(), programRandom(),
                                 wantsRecord(options) ? &recorder : nullptr,
                                 linesOut || options.log ? &log : nullptr,
                                 linesOut ? AreaDrawing::FinalOnly : AreaDrawing::EveryChange},
                  plan);

    RunRecord record;
    record.info = runInfoFor(options, messages, storySeed);
    if (lesson) record.info.faults = lesson->faults;
    std::string logLines;
    {
        // The sequencer may still be logging its last lines.
        const std::lock_guard lock(state.board.m);
        record.events = std::move(recorder.events);
        logLines = log.kept();
    }
    // A run with options is one story: its record is in the story's order already,
    // the order its log lines came in, and is kept so.
    const bool boardEndsLine = linesOut || out.reachableRows() > 0;
    return finishRun(options, record, RunEnd{boardEndsLine, logLines}, files, out);
}

}  // namespace qvaro
