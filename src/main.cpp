// Q-VARO ordered-delivery visualizer: the program entry.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/comparison_console.h"
#include "cli/dialogue_plan.h"
#include "cli/find_console.h"
#include "cli/lesson_load.h"
#include "cli/live_run.h"
#include "cli/options.h"
#include "cli/output_check.h"
#include "cli/output_plan.h"
#include "cli/seed_draw.h"
#include "console/colour_setup.h"
#include "console/east_asian.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "dialogue/dialogue.h"
#include "simulation/clock.h"
#include "simulation/driver.h"

namespace {

using namespace qvaro;

void printError(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const bool withOptions = !args.empty();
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

    // A lesson file's setup lines join the command line's options.
    std::optional<Scenario> lesson;
    std::vector<std::string> lessonNotes;
    std::string lessonText;
    if (options.scenarioFile) {
        auto loaded = loadLesson(options);
        if (const auto* line = std::get_if<std::string>(&loaded)) {
            printError(*line);
            return 2;
        }
        LoadedLesson& read = std::get<LoadedLesson>(loaded);
        options = std::move(read.options);
        lesson = std::move(read.scenario);
        lessonNotes = std::move(read.notes);
        lessonText = std::move(read.text);
    }
    if (const auto error = findSettingsConflict(options)) {
        printError(usageErrorLine(*error));
        return 2;
    }
    const Scenario* prepared = lesson ? &*lesson : nullptr;

    // A reader that goes away must not end the process: writes then just fail.
    ignoreBrokenPipe();
    // Both decisions are fixed before the first byte is written.
    setUpColourOutput(ColourRequest{withOptions, options.colour}, standardOutput());
    setUpEastAsianMode();

    // The board's first two headers and the channels exist before the dialogue;
    // nothing is written yet. The tasks of a run keep waiting on this state when
    // the run is over, so it is never destroyed. Held by a static so that the
    // leak checker of the sanitizer builds sees it as reachable to the end.
    static RunState& state = *makeRunState().release();

    // A drawn seed is fixed now and then used as if it had been given.
    const RunSeeds seeds = drawSeeds(options, withOptions, prepared,
                                     static_cast<std::uint64_t>(wallClock().nowNanos()));

    Terminal& out = standardOutput();
    if (options.find && options.compare.empty()) {
        // A search is computed, not played: no dialogue, no board.
        const InterruptWatch interrupt;
        const int status = runFind(
            options, lessonText, *seeds.story,
            FindConsole{out, files, wallClock(), [&interrupt] { return interrupt.pressed(); }});
        files.writeKept(out);
        return status;
    }
    bool filesWritten = true;
    const std::optional<std::vector<MessagesQueue>> messages =
        runDialogue(out, standardInput(), wallClock(),
                    dialogueSetupFor(DialoguePlan{&options, withOptions, prepared, lessonNotes,
                                                  seeds.saved, &files, &out, &filesWritten}));
    if (!messages) {
        files.writeKept(out);
        return filesWritten ? 0 : 1;
    }

    if (!options.compare.empty()) {
        // With --find, each order's runs are searched too, and Ctrl+C stops that.
        const bool searches = options.find || options.findAll;
        std::optional<InterruptWatch> interrupt;
        if (searches) interrupt.emplace();
        const CompareSearch search{lessonText, wallClock(),
                                   [&interrupt] { return interrupt && interrupt->pressed(); }};
        filesWritten &= runComparison(options, *messages, prepared, *seeds.story, files, out,
                                      searches ? &search : nullptr);
        files.writeKept(out);
        return filesWritten ? 0 : 1;
    }

    filesWritten &=
        runLive(state, options, withOptions, *messages, prepared, seeds.story, files, out);
    files.writeKept(out);

    // The sequencer and the users still wait for messages: end the process at
    // once instead of unwinding under them. All output was written unbuffered.
    std::_Exit(filesWritten ? 0 : 1);
}
