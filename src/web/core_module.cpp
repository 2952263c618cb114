// The core as a WebAssembly module: a lesson's text and an order in, the run
// record as the replay page's data out. Only the glue to JavaScript lives here;
// what is told is the core's lessonRecordJson, the same code the native tools
// call.
//
// From JavaScript, with the lesson's bytes (a lesson may hold any bytes, so
// they are handed over as they are, not as a C string):
//
//   const at = M._malloc(bytes.length);
//   M.HEAPU8.set(bytes, at);
//   const told = M.ccall("qvaro_tell_lesson", "number",
//                        ["number", "number", "string"], [at, bytes.length, "causal"]);
//   M._free(at);
//   const result = M.HEAPU8.slice(M._qvaro_result(), M._qvaro_result() + M._qvaro_result_size());
//
// told is 1 with the record's JSON as the result, 0 with the fault
// ("LINE:COLUMN: expected ...") instead.
//
// A page that draws the story as well calls qvaro_tell_lesson_page the same way:
// the result is the same, and qvaro_diagram and qvaro_legend (with their sizes)
// hold the replay page's pictures of it, and qvaro_handles the arrivals in them a
// student can act on; all empty after a fault, and after any other export (each
// sets the result and the pictures together, so that none is left from an
// earlier lesson).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <emscripten/emscripten.h>

#include "core/lesson/comparison_data.h"
#include "core/lesson/lesson_story.h"
#include "core/scenario/copy_plan.h"
#include "core/scenario/lesson_edit.h"
#include "core/scenario/messages.h"
#include "core/scenario/run_settings.h"
#include "core/scenario/setup_values.h"

namespace {

// The last result and pictures, kept until the next call.
std::string lastResult;
std::string lastDiagram;
std::string lastLegend;
std::string lastHandles;

// The order's name as JavaScript hands it over: none for the lesson's own.
std::string_view orderOf(const char* order) {
    return order == nullptr ? std::string_view() : std::string_view(order);
}

// Keeps what an export made: its result, and the pictures when it drew the story.
// Every export that tells a lesson sets all four, so that no getter gives what an
// earlier lesson made.
int kept(bool told, std::string result, std::string diagram = {}, std::string legend = {},
         std::string handles = {}) {
    lastResult = std::move(result);
    lastDiagram = std::move(diagram);
    lastLegend = std::move(legend);
    lastHandles = std::move(handles);
    return told ? 1 : 0;
}

// Keeps the result of an act on a lesson: its new text, or why it cannot be made.
int edited(std::string_view lesson, const qvaro::LessonEdit& edit) {
    qvaro::EditedLesson made = qvaro::editLesson(lesson, edit);
    const bool done = made.fault.empty();
    return kept(done, done ? std::move(made.text) : std::move(made.fault));
}

// A JavaScript number as the whole number it must be, from `least` to `most`;
// none for a fraction, NaN, an infinity or a number out of that range (which a
// narrower parameter would have wrapped into it).
template <typename T>
std::optional<T> wholeIn(double number, double least, double most) {
    if (!(number >= least && number <= most) || std::trunc(number) != number) return std::nullopt;
    return static_cast<T>(number);
}

// The largest whole number a JavaScript number holds exactly, and an int's range.
constexpr double MaxSafeWhole = 9007199254740991.0;
constexpr double LeastInt = std::numeric_limits<int>::min();
constexpr double MostInt = std::numeric_limits<int>::max();

// An act's number that is not what it must be: the act is refused.
int refusedNumber(std::string_view what, double number) {
    char written[32];
    std::snprintf(written, sizeof written, "%.17g", number);
    return kept(false, std::string(what) + ", not " + written + ".");
}

}  // namespace

extern "C" {

// Tells the lesson of `size` bytes at `lesson` under the order named ("none",
// "fifo", "causal", "sequencer", "agreed"; empty for the lesson's own), with
// seed 0 when the lesson holds no seed line. 1 when told, 0 for a fault.
EMSCRIPTEN_KEEPALIVE int qvaro_tell_lesson(const char* lesson, std::size_t size,
                                           const char* order) {
    qvaro::LessonJson told =
        qvaro::lessonRecordJson(std::string_view(lesson, size), orderOf(order));
    return kept(told.told, std::move(told.text));
}

// As qvaro_tell_lesson, with the page's pictures of the story kept too.
EMSCRIPTEN_KEEPALIVE int qvaro_tell_lesson_page(const char* lesson, std::size_t size,
                                                const char* order) {
    qvaro::LessonPage told = qvaro::lessonPage(std::string_view(lesson, size), orderOf(order));
    return kept(told.told, std::move(told.data), std::move(told.diagram), std::move(told.legend),
                std::move(told.handles));
}

// The lesson told under every order, as the table of orders' data: always 1,
// with the table as the result (an order the lesson cannot be told under has
// its fault in its row).
EMSCRIPTEN_KEEPALIVE int qvaro_compare_lesson(const char* lesson, std::size_t size) {
    return kept(true, qvaro::lessonComparisonJson(std::string_view(lesson, size)));
}

// The lesson's story as the files a page offers to download, told as
// qvaro_tell_lesson tells it: the diagram as an SVG file, and a replay page.
// 1 with the file as the result, 0 with the fault.
EMSCRIPTEN_KEEPALIVE int qvaro_story_svg(const char* lesson, std::size_t size, const char* order) {
    qvaro::LessonJson made =
        qvaro::lessonDiagramSvg(std::string_view(lesson, size), orderOf(order));
    return kept(made.told, std::move(made.text));
}
EMSCRIPTEN_KEEPALIVE int qvaro_story_replay_page(const char* lesson, std::size_t size,
                                                 const char* order) {
    qvaro::LessonJson made =
        qvaro::lessonReplayPage(std::string_view(lesson, size), orderOf(order));
    return kept(made.told, std::move(made.text));
}

// Acts on a lesson, made in its text in place: 1 with the new text as the result,
// 0 with the sentence that says why the act cannot be made. A message counts
// from 1 in the order of the text. Numbers come as JavaScript's numbers and are
// taken whole: one that is not a whole number in its range is refused, never
// wrapped into another.
// The plan of one copy: 0 to qvaro_most_extra_seconds() s of random delay, -1
// drawn, -2 lost.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_copy(const char* lesson, std::size_t size, double message,
                                         double user, double plan) {
    const std::string_view text(lesson, size);
    const auto index = wholeIn<std::uint64_t>(message, 0, MaxSafeWhole);
    if (!index) return refusedNumber("A message is a whole number counted from 1", message);
    const auto to = wholeIn<int>(user, LeastInt, MostInt);
    if (!to) return refusedNumber("A copy goes to a user from 1 to 9", user);
    // Below -2 is no plan; above the most seconds, the edit says why.
    const auto planned = wholeIn<int>(plan, -2, MostInt);
    if (!planned)
        return refusedNumber("A copy's plan is a whole number of seconds, -1 or -2", plan);
    qvaro::CopyPlan copy;
    if (*planned == -2) copy.kind = qvaro::CopyPlan::Kind::Lost;
    if (*planned >= 0) copy = {qvaro::CopyPlan::Kind::Fixed, *planned};
    return edited(text, qvaro::CopyEdit{*index, *to, copy});
}
// A user's message's uplink: 0 to qvaro_most_extra_seconds() s of random delay, -1 drawn.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_uplink(const char* lesson, std::size_t size, double message,
                                           double extra) {
    const std::string_view text(lesson, size);
    const auto index = wholeIn<std::uint64_t>(message, 0, MaxSafeWhole);
    if (!index) return refusedNumber("A message is a whole number counted from 1", message);
    const auto delay = wholeIn<int>(extra, -1, MostInt);
    if (!delay)
        return refusedNumber("An uplink's delay is a whole number of seconds, or -1", extra);
    std::optional<int> fixed;
    if (*delay >= 0) fixed = *delay;
    return edited(text, qvaro::UplinkEdit{*index, fixed});
}
// A setup line: set to `value` ("" for a flag) when `present` is 1, removed when 0.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_setup(const char* lesson, std::size_t size, const char* name,
                                          const char* value, double present) {
    const auto asked = wholeIn<int>(present, 0, 1);
    if (!asked) return refusedNumber("A setup line is set (1) or removed (0)", present);
    std::optional<std::string> set;
    if (*asked == 1) set = std::string(value == nullptr ? "" : value);
    return edited(std::string_view(lesson, size),
                  qvaro::SetupEdit{std::string(name == nullptr ? "" : name), set});
}

// The rules a page's acts ask rather than restate.
// The most whole seconds of a delay's random part: a drag ranges from 0 to it.
EMSCRIPTEN_KEEPALIVE int qvaro_most_extra_seconds() { return qvaro::MaxExtraSeconds; }
// Whether `what` ("loss", "recover" or "x", a lost copy) is refused under the
// order named: 1 with the words the lesson's fault would say as the result, 0
// with an empty result when it can be shown (or the order is none known).
// Like every export that gives a result, it clears the pictures.
EMSCRIPTEN_KEEPALIVE int qvaro_refused_under(const char* what, const char* order) {
    qvaro::OrderName named = qvaro::OrderName::Sequencer;
    if (qvaro::readOrderValue(orderOf(order), named)) return kept(false, "");
    auto words = qvaro::refusedUnder(what == nullptr ? "" : what, named);
    if (!words) return kept(false, "");
    return kept(true, std::move(*words));
}

// The bytes of the last result: the record's JSON or the fault's line.
EMSCRIPTEN_KEEPALIVE const char* qvaro_result() { return lastResult.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qvaro_result_size() { return lastResult.size(); }

// The lanes' diagram and its legend, as markup for the replay page's places.
EMSCRIPTEN_KEEPALIVE const char* qvaro_diagram() { return lastDiagram.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qvaro_diagram_size() { return lastDiagram.size(); }
EMSCRIPTEN_KEEPALIVE const char* qvaro_legend() { return lastLegend.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qvaro_legend_size() { return lastLegend.size(); }
EMSCRIPTEN_KEEPALIVE const char* qvaro_handles() { return lastHandles.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qvaro_handles_size() { return lastHandles.size(); }

}  // extern "C"
