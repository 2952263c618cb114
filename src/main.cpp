// Q-VARO ordered-delivery visualizer: the program entry.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/compare_diagrams.h"
#include "cli/options.h"
#include "cli/order_compare.h"
#include "cli/output_file.h"
#include "cli/output_plan.h"
#include "cli/run_log.h"
#include "cli/run_outputs.h"
#include "cli/scenario_setup.h"
#include "console/centre.h"
#include "console/colour_setup.h"
#include "console/east_asian.h"
#include "console/label.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "core/record/replay_page.h"
#include "core/record/run_record.h"
#include "core/scenario/scenario_file.h"
#include "dialogue/answer.h"
#include "dialogue/dialogue.h"
#include "dialogue/introduction.h"
#include "dialogue/preview.h"
#include "simulation/clock.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"

namespace {

using namespace qvaro;

// A scenario file above this size is refused unread.
constexpr std::size_t MaxScenarioFileBytes = std::size_t{256} << 20;

void printError(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Reads and checks the scenario file; on a fault, the FILE:LINE:COLUMN line. A
// fault at a sender gives the range of the run's users: the command line's, or the
// file's own users line, or the default.
std::variant<Scenario, std::string> loadScenario(const std::string& path, const Options& options,
                                                 std::vector<SetupLine>& setup) {
    const auto text = readFileWhole(path, MaxScenarioFileBytes);
    if (const auto* failure = std::get_if<ReadFailure>(&text))
        return path + ":1:1: expected a readable scenario file (" + failure->reason + ")\n";
    // @ fields may name more users than are in force: the extra delays are dropped.
    auto parsed = parseScenario(std::get<std::string>(text), MaxUsers, &setup);
    if (const auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::string expected = error->expected;
        if (error->sender != SenderFault::None) {
            Options inForce = options;
            for (const SetupLine& line : setup) {
                if (line.name == "users" && std::find(options.given.begin(), options.given.end(),
                                                      "users") == options.given.end())
                    setLongOption(inForce, line.name, line.value);
            }
            expected = senderExpected(error->sender, inForce.users);
        }
        return path + ":" + std::to_string(error->line) + ":" + std::to_string(error->column) +
               ": " + expected + "\n";
    }
    return std::get<Scenario>(std::move(parsed));
}

// The output files must be writable places before anything runs, and none may
// be the scenario file, another output or standard input.
std::variant<OutputPlan, UsageError> checkOutputs(const Options& options) {
    const std::vector<NamedOutput> outputs = namedOutputs(options);
    for (const NamedOutput& output : outputs) {
        // The name given for several files must itself name a file: "dd/" does not.
        const std::string& given = output.derivedFrom.empty() ? output.path : output.derivedFrom;
        if (const auto problem = checkOutputPath(given))
            return UsageError{"option " + output.option + " cannot write \"" + given +
                              "\": " + *problem};
        if (given == output.path) continue;
        if (const auto problem = checkOutputPath(output.path))
            return UsageError{"option " + output.option + " cannot write \"" + output.path +
                              "\": " + *problem};
    }
    return planOutputs(outputs, options.scenarioFile, systemFiles());
}

// Saves the scenario as it stands before the preview; false when that failed.
bool saveScenario(const std::string& path, const std::vector<MessagesQueue>& messages,
                  const std::vector<std::vector<CopyPlan>>& copies,
                  const std::vector<SetupLine>& setup, OutputWriter& files, Terminal& out) {
    Scenario scenario{messages, copies, {}, {}};
    scenario.copies.resize(messages.size());
    std::vector<std::string> notes;
    const Scenario saved = sanitiseForFile(scenario, notes);
    if (!notes.empty()) {
        std::string line = "The saved scenario differs from this one: ";
        for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "") + notes[i];
        InfoLabel.printLine(line, out);
    }
    return files.writeOrSay(path, formatScenario(saved, setup), out);
}

// The run as its introduction tells it.
IntroductionSettings introductionSettings(const Options& options, bool scenarioRead) {
    IntroductionSettings settings;
    settings.scenarioRead = scenarioRead;
    settings.users = options.users;
    settings.order = orderNameText(options.orderOfRun());
    settings.sequencer = options.orderOfRun() == OrderName::Sequencer;
    for (const OrderName order : options.compare) settings.compared.push_back(orderNameText(order));
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    auto parsed = parseOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        printError(usageErrorLine(*error));
        return 2;
    }
    Options options = std::get<Options>(std::move(parsed));
    if (options.help) {
        writeConsole(usageText(), standardOutput());
        return 0;
    }
    if (options.version) {
        writeConsole(versionText(), standardOutput());
        return 0;
    }
    auto checked = checkOutputs(options);
    if (const auto* error = std::get_if<UsageError>(&checked)) {
        printError(usageErrorLine(*error));
        return 2;
    }
    OutputWriter files(std::get<OutputPlan>(std::move(checked)));
    std::optional<Scenario> prepared;
    std::vector<std::string> setupNotes;
    if (options.scenarioFile) {
        std::vector<SetupLine> setup;
        auto loaded = loadScenario(*options.scenarioFile, options, setup);
        if (const auto* line = std::get_if<std::string>(&loaded)) {
            printError(*line);
            return 2;
        }
        prepared = std::get<Scenario>(std::move(loaded));
        auto lesson = applyLessonSetup(options, setup, *options.scenarioFile, *prepared);
        if (const auto* line = std::get_if<std::string>(&lesson)) {
            printError(*line);
            return 2;
        }
        if (const auto* error = std::get_if<UsageError>(&lesson)) {
            printError(usageErrorLine(*error));
            return 2;
        }
        options = std::get<Lesson>(lesson).options;
        // Losses and recovery are shown with the sequencer only.
        const FilePlace loss = prepared->firstLoss;
        if (loss.line != 0 &&
            (options.orderOfRun() != OrderName::Sequencer || !options.compare.empty())) {
            printError(*options.scenarioFile + ":" + std::to_string(loss.line) + ":" +
                       std::to_string(loss.column) + ": expected no lost copy (x) " +
                       (options.compare.empty()
                            ? "with order " + std::string(orderNameText(options.orderOfRun()))
                            : std::string("in a comparison of orders")) +
                       ": losses and recovery are shown with the sequencer only\n");
            return 2;
        }
        setupNotes = std::get<Lesson>(std::move(lesson)).notes;
        // A message from a user who is not in the run cannot be sent.
        if (const auto error = checkSenders(*prepared, options.users)) {
            printError(*options.scenarioFile + ":" + std::to_string(error->line) + ":" +
                       std::to_string(error->column) + ": " + error->expected + "\n");
            return 2;
        }
    }

    // A reader that goes away must not end the process: writes then just fail.
    ignoreBrokenPipe();
    // Both decisions are fixed before the first byte is written.
    setUpColourOutput();
    setUpEastAsianMode();

    // The board's first two headers and the channels exist before the dialogue;
    // nothing is written yet. The tasks of a run keep waiting on this state when
    // the run is over, so it is never destroyed. Held by a static so that the
    // leak checker of the sanitizer builds sees it as reachable to the end.
    static RunState& state = *makeRunState().release();

    // A drawn seed is fixed now and then used as if it had been given. Every run
    // with options is told as one story in run time, so it draws a seed of its
    // own when none is given; only --seed random prints it.
    // A run that loses copies keeps its drawn seed in the saved scenario, as
    // one that was given it does.
    std::optional<std::uint64_t> seed = options.seed;
    std::optional<std::uint64_t> storySeed = seed;
    bool losesCopies = options.loss.value_or(0) > 0 || options.recover;
    if (prepared) {
        for (const auto& line : prepared->copies)
            for (const CopyPlan& copy : line) losesCopies |= copy.kind == CopyPlan::Kind::Lost;
    }
    if (options.seedRandom || (!args.empty() && !seed)) {
        // Short enough to read aloud: 1 to 99,999.
        SplitMixRandom draw(static_cast<std::uint64_t>(wallClock().nowNanos()));
        storySeed = 1 + draw.below(99'999);
        // The saved scenario keeps the seed of the run, drawn or given.
        if (options.seedRandom || losesCopies || !options.compare.empty() || options.saveScenario)
            seed = storySeed;
    }

    Terminal& out = standardOutput();
    bool filesWritten = true;
    DialogueSetup setup;
    if (prepared) setup.prepared = &prepared->messages;
    setup.skipConfirmation = options.yes;
    if (!args.empty()) {
        // A run with options says what it will do.
        setup.introduction = runIntroduction(introductionSettings(options, prepared.has_value()));
        if (options.compare.empty() && options.orderOfRun() != OrderName::Sequencer)
            setup.confirmPrompt = ConfirmPromptWithoutSequencer;
    }
    if (options.saveScenario || !setupNotes.empty()) {
        setup.beforePreview = [&](const std::vector<MessagesQueue>& messages) {
            for (const std::string& note : setupNotes) InfoLabel.printLine(note, out);
            if (!options.saveScenario) return;
            const std::vector<std::vector<CopyPlan>> none;
            filesWritten &=
                saveScenario(*options.saveScenario, messages, prepared ? prepared->copies : none,
                             setupInForce(options, seed), files, out);
        };
    }

    const std::optional<std::vector<MessagesQueue>> messages =
        runDialogue(out, standardInput(), wallClock(), setup);
    if (!messages) {
        files.writeKept(out);
        return filesWritten ? 0 : 1;
    }

    if (!options.compare.empty()) {
        // The table takes the live board's place; a drawn seed is told so that
        // the comparison can be repeated.
        ComparePlan compare{*storySeed, options.users, {}, options.compare};
        if (prepared) compare.copies = prepared->copies;
        if (options.speed) {
            InfoLabel.printLine("A comparison is computed, not played: --speed " +
                                    naturalNumber(*options.speed) + " changes nothing.",
                                out);
        }
        const auto runs =
            compareOrders(*messages, compare, runInfoFor(options, *messages, storySeed));
        out.write(comparisonText(runs, ConsoleWidth(out)));
        if (!options.seed)
            InfoLabel.printLine("--seed " + std::to_string(*storySeed) + " repeats this comparison",
                                out);
        filesWritten &= writeComparedDiagrams(options, runs, files, out);
        // The page holds every order compared, with a switch between them.
        if (options.html)
            filesWritten &= files.writeOrSay(*options.html, renderComparePage(runs), out);
        files.writeKept(out);
        return filesWritten ? 0 : 1;
    }

    RunPlan plan;
    plan.users = options.users;
    plan.speed = options.playbackSpeed();
    plan.seed = storySeed;
    if (prepared) plan.copies = prepared->copies;
    plan.loss = options.loss.value_or(0);
    plan.recover = options.recover;
    if (options.resendAfter) plan.resendAfter = *options.resendAfter;
    plan.order = options.orderOfRun();
    plan.nameOrder = !args.empty();  // a run with options names its order, the sequencer too
    static MemoryRecorder& recorder = *new MemoryRecorder;
    // Through a file or a pipe, a run with options writes each event once as a
    // line and its final board once, rather than the whole board per event.
    const bool linesOut = logsEventsToOutput(!args.empty(), out);
    static RunLog& log = *new RunLog(linesOut ? &out : nullptr, options.log.has_value());

    runSimulation(*messages, state,
                  SimulationDeps{out, wallClock(), realSleeper(), programRandom(),
                                 wantsRecord(options) ? &recorder : nullptr,
                                 linesOut || options.log ? &log : nullptr,
                                 linesOut ? AreaDrawing::FinalOnly : AreaDrawing::EveryChange},
                  plan);

    RunRecord record;
    record.info = runInfoFor(options, *messages, storySeed);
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
    filesWritten &= finishRun(options, record, RunEnd{boardEndsLine, logLines}, files, out);
    files.writeKept(out);

    // The sequencer and the users still wait for messages: end the process at
    // once instead of unwinding under them. All output was written unbuffered.
    std::_Exit(filesWritten ? 0 : 1);
}
