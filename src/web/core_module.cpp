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
// student can act on; all empty after a fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <emscripten/emscripten.h>

#include "core/lesson/comparison_data.h"
#include "core/lesson/lesson_story.h"
#include "core/scenario/lesson_edit.h"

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

// Keeps the result of an act on a lesson: its new text, or why it cannot be made.
int edited(std::string_view lesson, const qvaro::LessonEdit& edit) {
    qvaro::EditedLesson made = qvaro::editLesson(lesson, edit);
    const bool done = made.fault.empty();
    lastResult = done ? std::move(made.text) : std::move(made.fault);
    lastDiagram.clear();
    lastLegend.clear();
    lastHandles.clear();
    return done ? 1 : 0;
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
    lastResult = std::move(told.text);
    lastDiagram.clear();
    lastLegend.clear();
    lastHandles.clear();
    return told.told ? 1 : 0;
}

// As qvaro_tell_lesson, with the page's pictures of the story kept too.
EMSCRIPTEN_KEEPALIVE int qvaro_tell_lesson_page(const char* lesson, std::size_t size,
                                                const char* order) {
    qvaro::LessonPage told = qvaro::lessonPage(std::string_view(lesson, size), orderOf(order));
    lastResult = std::move(told.data);
    lastDiagram = std::move(told.diagram);
    lastLegend = std::move(told.legend);
    lastHandles = std::move(told.handles);
    return told.told ? 1 : 0;
}

// The lesson told under every order, as the table of orders' data: always 1,
// with the table as the result (an order the lesson cannot be told under has
// its fault in its row).
EMSCRIPTEN_KEEPALIVE int qvaro_compare_lesson(const char* lesson, std::size_t size) {
    lastResult = qvaro::lessonComparisonJson(std::string_view(lesson, size));
    lastDiagram.clear();
    lastLegend.clear();
    lastHandles.clear();
    return 1;
}

// The lesson's story as the files a page offers to download, told as
// qvaro_tell_lesson tells it: the diagram as an SVG file, and a replay page.
// 1 with the file as the result, 0 with the fault.
EMSCRIPTEN_KEEPALIVE int qvaro_story_svg(const char* lesson, std::size_t size, const char* order) {
    qvaro::LessonJson made =
        qvaro::lessonDiagramSvg(std::string_view(lesson, size), orderOf(order));
    lastResult = std::move(made.text);
    return made.told ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int qvaro_story_replay_page(const char* lesson, std::size_t size,
                                                 const char* order) {
    qvaro::LessonJson made =
        qvaro::lessonReplayPage(std::string_view(lesson, size), orderOf(order));
    lastResult = std::move(made.text);
    return made.told ? 1 : 0;
}

// Acts on a lesson, made in its text in place: 1 with the new text as the result,
// 0 with the sentence that says why the act cannot be made. A message counts
// from 1 in the order of the text.
// The plan of one copy: 0 to 4 s of random delay, -1 drawn, -2 lost.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_copy(const char* lesson, std::size_t size, int message,
                                         int user, int plan) {
    qvaro::CopyPlan copy;
    if (plan == -2) copy.kind = qvaro::CopyPlan::Kind::Lost;
    if (plan >= 0) copy = {qvaro::CopyPlan::Kind::Fixed, plan};
    return edited(
        std::string_view(lesson, size),
        qvaro::CopyEdit{static_cast<std::uint64_t>(message < 0 ? 0 : message), user, copy});
}
// A user's message's uplink: 0 to 4 s of random delay, -1 drawn.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_uplink(const char* lesson, std::size_t size, int message,
                                           int extra) {
    std::optional<int> fixed;
    if (extra >= 0) fixed = extra;
    return edited(std::string_view(lesson, size),
                  qvaro::UplinkEdit{static_cast<std::uint64_t>(message < 0 ? 0 : message), fixed});
}
// A setup line: set to `value` ("" for a flag) when `present` is 1, removed when 0.
EMSCRIPTEN_KEEPALIVE int qvaro_edit_setup(const char* lesson, std::size_t size, const char* name,
                                          const char* value, int present) {
    std::optional<std::string> set;
    if (present != 0) set = std::string(value == nullptr ? "" : value);
    return edited(std::string_view(lesson, size),
                  qvaro::SetupEdit{std::string(name == nullptr ? "" : name), set});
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
