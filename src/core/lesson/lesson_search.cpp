/*
 * Prepares a lesson's text, turns its story into knobs and searches their values for a run that
 * breaks the property asked about. When a run is found, its changes are written back into the
 * text, and that text is told and judged again, so the record and the verdict come from the text
 * and not from the search. The indices in `result.changed` tie the steps together: they point into
 * both `result.values` and the list of knobs, so the list must stay as it was when searched.
 * searchParagraph works from the finished answer and runs no search of its own.
 */
#include "core/lesson/lesson_search.h"

#include <utility>

#include "core/lesson/lesson_plan.h"
#include "core/lesson/lesson_story.h"
#include "core/scenario/lesson_edit.h"
#include "core/scenario/setup_values.h"
#include "core/text/grouped.h"

namespace qvaro {

namespace {

// One takes the singular and zero the plural: "1 run", "0 runs", "1,250 runs".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = groupedNumber(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

// The lesson's text with the run's changes and the settings given written in.
std::string writtenRun(std::string text, const PreparedLesson& lesson,
                       const std::vector<Knob>& knobs, const SearchResult& result) {
    // Each edit starts from the text that the edits before it left; one that comes back with a
    // fault leaves the text as it was.
    const auto make = [&text](const LessonEdit& edit) {
        EditedLesson edited = editLesson(text, edit);
        if (edited.fault.empty()) text = std::move(edited.text);
    };
    for (const std::string_view name : SetupOptionNames) {
        // Settings that came from the lesson's own lines are in the text already, so those marked
        // as given are the ones to write.
        if (lesson.settings.sourceOf(name).from != SettingSource::From::Given) continue;
        const std::string line = settingLineText(lesson.settings, name);
        // An empty line text means there is no line to write for the setting, which is told apart
        // from a line with a name and no value.
        if (line.empty()) {
            make(SetupEdit{std::string(name), std::nullopt});
        } else {
            // The value starts after the name and one blank: "seed 7" with a name of 4 characters
            // is cut at 5 and gives "7". A line that is the name alone gives an empty value.
            make(SetupEdit{std::string(name), line.size() > name.size()
                                                  ? line.substr(name.size() + 1)
                                                  : std::string()});
        }
    }
    // The run's draws are the seed's: a lesson without one gets the seed searched.
    if (!lesson.settings.seed) make(SetupEdit{"seed", std::to_string(lesson.story.plan.seed)});
    for (const std::size_t k : result.changed) {
        const Knob& knob = knobs[k];
        const int value = result.values[k];
        if (knob.kind == Knob::Kind::Uplink) {
            make(UplinkEdit{knob.line, value});
        } else {
            // LostValue is a marker and not a delay, so it becomes a plan of its own kind; other
            // values are the fixed delay itself.
            make(CopyEdit{knob.line, knob.user,
                          value == LostValue ? CopyPlan{CopyPlan::Kind::Lost, 0}
                                             : CopyPlan{CopyPlan::Kind::Fixed, value}});
        }
    }
    return text;
}

}  // namespace

// There are three ways out: the fault as a string, an answer without a run, and an answer with
// one. Without a run, `changes`, `lesson`, `record` and `verdict` keep their defaults, so check
// `result.found` before reading them.
std::variant<LessonSearchAnswer, std::string> searchLesson(std::string_view text,
                                                           const LessonSearchRequest& request,
                                                           const SearchControl& control) {
    auto prepared = prepareLesson(text, request.given, request.seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&prepared)) return std::move(*fault);
    const PreparedLesson& lesson = std::get<PreparedLesson>(prepared);
    // `request.losses` acts here, in the making of the knobs, and is not looked at again
    // afterwards.
    const std::vector<Knob> knobs = lessonKnobs(lesson.story, request.losses);
    LessonSearchAnswer answer;
    answer.order = lesson.story.plan.order;
    answer.knobs = knobs.size();
    answer.result = findBreakingRun(lesson.story, knobs, request.property, control);
    // The order, the count of knobs and the result are set before this return because
    // searchParagraph needs them for a search that found nothing, too.
    if (!answer.result.found) return answer;
    // `changes` follows the order of `result.changed`, so the two can be read side by side.
    for (const std::size_t k : answer.result.changed) {
        const Knob& knob = knobs[k];
        answer.changes.push_back(knobName(lesson.story, knob) + " " +
                                 knobValueText(answer.result.values[k]) + " instead of " +
                                 knobValueText(knob.origin));
    }
    // The given order and seed have to be in the text by now: the telling below is handed no order
    // and none of the given settings.
    answer.lesson = writtenRun(std::string(text), lesson, knobs, answer.result);
    // The run found is told again from its text: what the class replays.
    auto told = tellLesson(answer.lesson, LessonTelling{std::nullopt, request.seedWhenNone});
    if (auto* fault = std::get_if<std::string>(&told)) return std::move(*fault);
    answer.record = std::get<RunRecord>(std::move(told));
    answer.verdict = judgeRun(answer.record);
    return answer;
}

std::string searchParagraph(const LessonSearchAnswer& answer, SearchProperty property,
                            std::string_view seconds) {
    const SearchResult& result = answer.result;
    const std::string order(orderNameText(answer.order));
    const std::string words(searchPropertyWords(property));
    const std::string knobs = counted(answer.knobs, "knob", "knobs");
    // When the size of the space does not fit, the number held is worded as a lower bound.
    std::string space = result.space.fits ? groupedNumber(result.space.runs)
                                          : "more than " + groupedNumber(result.space.runs);
    std::string text;
    if (result.found) {
        if (result.changed.empty()) {
            text = "Found under " + order + ": the lesson's own draw breaks " + words +
                   ", with no change.";
        } else {
            text = "Found under " + order + ": a run that breaks " + words + " with " +
                   counted(result.changed.size(), "change", "changes") +
                   " from the lesson's own draw: ";
            for (std::size_t i = 0; i < answer.changes.size(); ++i) {
                // The last change is joined with "and", the others with commas: "a and b" for two,
                // "a, b and c" for three.
                if (i > 0) text += i + 1 == answer.changes.size() ? " and " : ", ";
                text += answer.changes[i];
            }
            // This sentence holds only as long as the search takes the runs with fewer changes
            // first.
            text += ". No run with fewer changes breaks it.";
        }
        text += ' ';
        text += propertySentence(answer.verdict, property);
        text += " Searched " + counted(result.runs, "run", "runs") + " of " + space + " (" + knobs +
                ") in " + std::string(seconds) + " s.";
        return text;
    }
    // "Never" is a claim about the whole space, so it needs a complete search; short of that, the
    // text below says how far the search got and what ended it.
    if (result.complete) {
        return "Never under " + order + ": no choice of the lesson's " + knobs + " breaks " +
               words + ": " + counted(result.runs, "run", "runs") + ", the whole space, in " +
               std::string(seconds) + " s.";
    }
    text = "None found under " + order + ": no run breaks " + words + " in " +
           groupedNumber(result.runs) + " of " + space + " runs (" + knobs + ") in " +
           std::string(seconds) + " s; ";
    text += result.stopped ? "the search was stopped before the end."
                           : "the search reached its limit before the end.";
    return text;
}

}  // namespace qvaro
