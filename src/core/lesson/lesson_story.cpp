/*
 * Tells a lesson's text as a run record and makes the web page's data, pictures and files from
 * that record. The text is parsed, its setup lines are settled, the copies' plans are cut to the
 * users, the senders are checked, and then the plan is filled and the story computed; the first
 * step that fails ends the work with its fault. The functions for the page take an order by name,
 * which is read before the lesson's text, so a wrong name is reported ahead of a fault in the
 * text. Nothing is kept between calls.
 */
#include "core/lesson/lesson_story.h"

#include <algorithm>
#include <vector>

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

namespace {

std::string placed(std::size_t line, std::size_t column, std::string_view expected) {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(expected);
}

// Keeps the @ delays to the users of the run, as the program does.
void keepPlansToUsers(Scenario& scenario, int users) {
    // Each message has its own list of plans, one place by user. A list no longer than the count
    // of users is left untouched. `users` must not be negative, since it is cast to an unsigned
    // size.
    for (auto& plans : scenario.copies) {
        if (plans.size() <= static_cast<std::size_t>(users)) continue;
        // A list that was cut must not end in drawn plans. With 2 users, fixed, drawn, fixed is
        // cut to fixed, drawn, and then loses the drawn one; a list with nothing but drawn plans
        // left becomes empty.
        plans.resize(static_cast<std::size_t>(users));
        while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
    }
}

}  // namespace

std::variant<RunRecord, std::string> tellLesson(std::string_view text,
                                                const LessonTelling& telling) {
    // @ fields may name more users than the run has: the extra delays are dropped.
    std::vector<SetupLine> setupLines;
    // The highest count of users is allowed here because the run's own count is known only once
    // the setup lines are settled. `setupLines` is also read when the parse fails, to word a
    // sender's fault.
    auto parsed = parseScenario(text, MaxUserCount, &setupLines);
    if (const auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::string expected = error->expected;
        // The words of a sender's fault depend on the count of users, so they are made here. Empty
        // settings are enough for that: a telling can give an order and a fallback seed, but no
        // count of users.
        if (error->sender != SenderFault::None) {
            // The range of senders is the lesson's own users line's, read before the fault.
            expected = senderExpected(error->sender, usersInForce(setupLines, RunSettings{}));
        }
        return placed(error->line, error->column, expected);
    }
    Scenario scenario = std::get<Scenario>(std::move(parsed));
    // The order told under wins over the lesson's own order line.
    RunSettings given;
    if (telling.order) {
        // The value and its source are set as a pair, so that the order counts as given and not as
        // the lesson's.
        given.order = telling.order;
        given.sourceOf("order").from = SettingSource::From::Given;
    }
    // The settings come before the two steps on users below, which need the count in force and not
    // the highest one allowed.
    auto made = settingsOf(setupLines, given, scenario.firstLoss);
    if (const auto* fault = std::get_if<SettingFault>(&made)) return placedFault(*fault);
    const RunSettings& setup = std::get<RunSettings>(made);
    const OrderName order = setup.orderOfRun();

    // The plans are cut before the story's plan copies them further down; after that the cut would
    // not reach the story.
    keepPlansToUsers(scenario, setup.users);
    // A message from a user who is not in the run cannot be sent.
    if (const auto error = checkSenders(scenario, setup.users))
        return placed(error->line, error->column, error->expected);

    StoryPlan plan;
    // The seed is settled once, and the record takes it from the plan, so the record names the
    // seed the story was told with even when it is the fallback.
    plan.seed = setup.seed.value_or(telling.seedWhenNone);
    plan.users = setup.users;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    // The plan needs a number and takes 0 when no loss is set, while the record keeps the optional
    // as it is and can still tell "not set" from 0.
    plan.loss = setup.loss.value_or(0);
    plan.recover = setup.recover;
    // Without this setting the plan keeps its own default.
    if (setup.resendAfter) plan.resendAfter = *setup.resendAfter;
    plan.order = order;
    plan.standby = setup.standby;

    RunRecord record;
    record.info.users = setup.users;
    record.info.messages.reserve(scenario.messages.size());
    for (const MessagesQueue& entry : scenario.messages) {
        // The rows keep the order of the scenario's messages, which are the same messages the
        // story is computed from.
        record.info.messages.push_back(
            ScenarioRow{entry.incomingMessage.messageType, entry.incomingMessage.message,
                        entry.waitDuration, entry.sender, entry.replyTo});
    }
    record.info.seed = plan.seed;
    record.info.recover = setup.recover;
    record.info.loss = setup.loss;
    record.info.order = order;
    record.info.standby = setup.standby;
    record.info.faults = scenario.faults;
    record.events = computeRunTimeStory(scenario.messages, plan);
    return record;
}

namespace {

// The lesson told under the order named, or the fault: the order's name, then the text's.
std::variant<RunRecord, std::string> tellUnder(std::string_view lesson, std::string_view orderName,
                                               std::uint64_t seedWhenNone) {
    LessonTelling telling;
    telling.seedWhenNone = seedWhenNone;
    // An empty name leaves the telling without an order, and the lesson's own order line then
    // decides.
    if (!orderName.empty()) {
        OrderName order = OrderName::Sequencer;
        // A value returned here is what was expected, so it means the name was not read. The order
        // set above is a place to read into and reaches the telling only after a good read.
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
    // The fault travels in the same text field as the result would, so callers have to look at
    // `told` first.
    auto told = tellUnder(lesson, orderName, seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&told)) return {false, std::move(*fault)};
    return {true, make(std::get<RunRecord>(told))};
}

}  // namespace

LessonJson lessonRecordJson(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone) {
    return madeOfLesson(lesson, orderName, seedWhenNone, [](const RunRecord& record) {
        // The layout comes from the same call that lessonPage uses, so both give the same data for
        // the same record.
        return replayRecordJson(record, pageDiagramLayout(record));
    });
}

LessonPage lessonPage(std::string_view lesson, std::string_view orderName,
                      std::uint64_t seedWhenNone) {
    auto told = tellUnder(lesson, orderName, seedWhenNone);
    if (auto* fault = std::get_if<std::string>(&told))
        return {false, std::move(*fault), "", "", ""};
    const RunRecord& record = std::get<RunRecord>(told);
    // One layout is handed to all four texts below, so that the data, the diagram, the legend and
    // the handles agree on where things stand.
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
