#include "core/lesson/lesson_story.h"

#include <algorithm>
#include <vector>

#include "core/lesson/lesson_plan.h"
#include "core/record/diagram_svg.h"
#include "core/record/replay_diagram.h"
#include "core/record/replay_handles.h"
#include "core/record/replay_json.h"
#include "core/record/replay_page.h"
#include "core/scenario/run_settings.h"
#include "core/scenario/scenario_file.h"
#include "core/scenario/setup_values.h"
#include "core/story/network.h"
#include "core/story/story.h"

namespace qvaro {

std::variant<RunRecord, std::string> tellLesson(std::string_view text,
                                                const LessonTelling& telling) {
    // The order told under wins over the lesson's own order line.
    RunSettings given;
    if (telling.order) {
        given.order = telling.order;
        given.sourceOf("order").from = SettingSource::From::Given;
    }
    auto prepared = prepareLesson(text, given, telling.seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&prepared)) return std::move(*fault);
    const PreparedLesson& lesson = std::get<PreparedLesson>(prepared);
    RunRecord record;
    record.info = lesson.story.info;
    record.events = computeRunTimeStory(lesson.story.messages, lesson.story.plan);
    return record;
}

namespace {

// The lesson told under the order named, or the fault: the order's name, then the text's.
std::variant<RunRecord, std::string> tellUnder(std::string_view lesson, std::string_view orderName,
                                               std::uint64_t seedWhenNone) {
    LessonTelling telling;
    telling.seedWhenNone = seedWhenNone;
    if (!orderName.empty()) {
        OrderName order = OrderName::Sequencer;
        if (const Expected expected = readOrderValue(orderName, order))
            return "expected " + *expected;
        telling.order = order;
    }
    return tellLesson(lesson, telling);
}

}  // namespace

namespace {

// A text made of the lesson's record by `make`, or the fault that kept it untold.
template <typename Make>
LessonJson madeOfLesson(std::string_view lesson, std::string_view orderName,
                        std::uint64_t seedWhenNone, Make make) {
    auto told = tellUnder(lesson, orderName, seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&told)) return {false, std::move(*fault)};
    return {true, make(std::get<RunRecord>(told))};
}

}  // namespace

LessonJson lessonRecordJson(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone) {
    return madeOfLesson(lesson, orderName, seedWhenNone, [](const RunRecord& record) {
        return replayRecordJson(record, pageDiagramLayout(record));
    });
}

LessonPage lessonPage(std::string_view lesson, std::string_view orderName,
                      std::uint64_t seedWhenNone) {
    auto told = tellUnder(lesson, orderName, seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&told))
        return {false, std::move(*fault), "", "", ""};
    const RunRecord& record = std::get<RunRecord>(told);
    const DiagramLayout layout = pageDiagramLayout(record);
    return {true, replayRecordJson(record, layout), renderPageDiagram(record, layout),
            renderPageLegend(record, layout), replayHandlesJson(record, layout)};
}

LessonJson lessonDiagramSvg(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone) {
    return madeOfLesson(lesson, orderName, seedWhenNone, [](const RunRecord& record) {
        DiagramOptions look;
        look.nameOrder = true;  // the file may meet others of the same lesson
        return renderDiagramSvg(record, look);
    });
}

LessonJson lessonReplayPage(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone) {
    return madeOfLesson(lesson, orderName, seedWhenNone,
                        [](const RunRecord& record) { return renderReplayPage(record); });
}

}  // namespace qvaro
