/*
 * Searches the runs of a lesson and reports the answer on the console. runFind turns the options
 * into a search request, runs searchLesson under a run limit, a stop callback and a progress
 * callback, and prints the answer paragraph. When a run was found, it also prints that run's
 * lesson and writes the outputs asked for, with storyLog replaying the lesson to get its log
 * lines. findSettingsConflict is a separate check that runFind does not call, so a caller has to
 * make it first.
 */
#include "cli/find_console.h"

#include <string>
#include <variant>

#include "cli/run_log.h"
#include "cli/run_outputs.h"
#include "cli/search_progress.h"
#include "console/label.h"
#include "core/lesson/lesson_plan.h"
#include "core/lesson/lesson_search.h"
#include "core/story/story.h"
#include "core/text/format.h"
#include "core/text/grouped.h"
#include "core/text/numbers.h"
#include "simulation/report.h"

namespace qvaro {

namespace {

constexpr std::int64_t Nanos = 1'000'000'000;
// The most runs the console judges: the whole space of a lesson of 9 knobs
// (1,953,125 runs) and a little more; beyond it the answer says how far it got.
constexpr std::uint64_t ConsoleSearchRuns = 2'000'000;

// The found run's story as the board logs it, for --log.
std::string storyLog(std::string_view lesson, std::uint64_t seedWhenNone) {
    auto prepared = prepareLesson(lesson, RunSettings{}, seedWhenNone);
    // A lesson that cannot be prepared gives an empty log instead of an error.
    if (std::holds_alternative<std::string>(prepared)) return {};
    const SearchLesson& told = std::get<PreparedLesson>(prepared).story;
    StoryPlan plan = told.plan;
    plan.runTimeDecimals = storyDecimals(told.messages, plan);
    // No terminal is passed, so the lines are only kept in memory for the log file.
    RunLog log(nullptr, true);
    Story story(told.messages, plan);
    std::vector<BoardLine> lines;
    while (!story.over()) {
        lines.clear();
        story.step(story.nextInstant() / Nanos, lines);
        for (const BoardLine& line : lines)
            log.line(logTitle(line.section), labelFor(line.kind), line.text);
    }
    return log.kept();
}

}  // namespace

std::optional<UsageError> findSettingsConflict(const Options& options) {
    if (!options.find || !options.findLosses) return std::nullopt;
    // The losses a search may add are judged like an x in a lesson, so both are refused in the
    // same words.
    if (const auto refused = refusedUnder("x", options.orderOfRun()))
        return UsageError{"option --find-losses: " + *refused};
    return std::nullopt;
}

int runFind(const Options& options, std::string_view lessonText, std::uint64_t seedWhenNone,
            const FindConsole& console) {
    Terminal& out = console.out;
    LessonSearchRequest request;
    request.given = settingsIn(options);
    request.seedWhenNone = seedWhenNone;
    // options.find must hold a property here: with --find all it is empty, and this function must
    // not be called.
    request.property = *options.find;
    request.losses = options.findLosses;

    if (options.speed) {
        InfoLabel.printLine("A search is computed, not played: --speed " +
                                naturalNumber(*options.speed) + " changes nothing.",
                            out);
    }
    ProgressLine progress(out, console.clock);
    SearchControl control;
    control.maxRuns = ConsoleSearchRuns;
    control.stop = console.interrupted;
    // The callback holds a reference to progress, which therefore has to outlive the call of
    // searchLesson.
    control.progress = [&progress](std::uint64_t runs, const SearchSpace& space) {
        progress.show(runs, space);
    };
    auto searched = searchLesson(lessonText, request, control);
    // The progress line is cleared before anything else is printed.
    progress.clear();
    if (const auto* fault = std::get_if<std::string>(&searched)) {
        // The lesson was read and its settings checked before: this is not reached.
        InfoLabel.printLine(*fault, out);
        return 1;
    }
    const LessonSearchAnswer& answer = std::get<LessonSearchAnswer>(searched);
    std::string text = searchParagraph(answer, request.property, progress.seconds());
    text += '\n';
    if (!answer.result.found) {
        writeConsole(text, out);
        return 1;
    }
    text += '\n';
    text += answer.lesson;
    if (!answer.lesson.empty() && answer.lesson.back() != '\n') text += '\n';
    writeConsole(text, out);
    // The &= still makes each call after an earlier failure, so one unwritable file does not keep
    // the others from being written, but the exit status becomes 1.
    bool written = true;
    if (options.saveScenario)
        written &= console.files.writeOrSay(*options.saveScenario, answer.lesson, out);
    const std::string logLines = options.log ? storyLog(answer.lesson, seedWhenNone) : "";
    written &= finishRun(options, answer.record, RunEnd{true, logLines}, console.files, out);
    return written ? 0 : 1;
}

}  // namespace qvaro
