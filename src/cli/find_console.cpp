#include "cli/find_console.h"

#include <string>
#include <variant>

#include "cli/run_log.h"
#include "cli/run_outputs.h"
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
// A search that lasts longer than this shows its progress on a console.
constexpr std::int64_t QuietNanos = Nanos;
// The most runs the console judges: the whole space of a lesson of 9 knobs
// (1,953,125 runs) and a little more; beyond it the answer says how far it got.
constexpr std::uint64_t ConsoleSearchRuns = 2'000'000;
// How often the progress line is drawn again.
constexpr std::int64_t RedrawNanos = Nanos / 10;

// The found run's story as the board logs it, for --log.
std::string storyLog(std::string_view lesson, std::uint64_t seedWhenNone) {
    auto prepared = prepareLesson(lesson, RunSettings{}, seedWhenNone);
    if (std::holds_alternative<std::string>(prepared)) return {};
    const SearchLesson& told = std::get<PreparedLesson>(prepared).story;
    StoryPlan plan = told.plan;
    plan.runTimeDecimals = storyDecimals(told.messages, plan);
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

// "Searching: 12,288 of 1,953,125 runs" drawn over itself on one row.
class ProgressLine {
public:
    ProgressLine(Terminal& out, Clock& clock)
        : out_(out), clock_(clock), start_(clock.nowNanos()), console_(out.isConsole()) {}

    void show(std::uint64_t runs, const SearchSpace& space) {
        if (!console_) return;
        const std::int64_t now = clock_.nowNanos();
        if (now - start_ < QuietNanos || (drawn_ && now - drawnAt_ < RedrawNanos)) return;
        drawnAt_ = now;
        drawn_ = true;
        std::string text = "\rSearching: " + groupedNumber(runs) + " of ";
        if (!space.fits) text += "more than ";
        text += groupedNumber(space.runs);
        text += " runs (Ctrl+C stops)\x1b[K";
        out_.write(text);
    }

    // Clears the row it drew on, if any.
    void clear() {
        if (drawn_) out_.write("\r\x1b[K");
    }

    std::string seconds() const {
        return fixedNumber(static_cast<double>(clock_.nowNanos() - start_) / Nanos, 1);
    }

private:
    Terminal& out_;
    Clock& clock_;
    std::int64_t start_;
    bool console_;
    bool drawn_ = false;
    std::int64_t drawnAt_ = 0;
};

}  // namespace

std::optional<UsageError> findSettingsConflict(const Options& options) {
    if (!options.find || !options.findLosses) return std::nullopt;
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
    control.progress = [&progress](std::uint64_t runs, const SearchSpace& space) {
        progress.show(runs, space);
    };
    auto searched = searchLesson(lessonText, request, control);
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
    bool written = true;
    if (options.saveScenario)
        written &= console.files.writeOrSay(*options.saveScenario, answer.lesson, out);
    const std::string logLines = options.log ? storyLog(answer.lesson, seedWhenNone) : "";
    written &= finishRun(options, answer.record, RunEnd{true, logLines}, console.files, out);
    return written ? 0 : 1;
}

}  // namespace qvaro
