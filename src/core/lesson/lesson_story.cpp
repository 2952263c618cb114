#include "core/lesson/lesson_story.h"

#include <algorithm>
#include <vector>

#include "core/record/diagram_svg.h"
#include "core/record/replay_diagram.h"
#include "core/record/replay_handles.h"
#include "core/record/replay_json.h"
#include "core/record/replay_page.h"
#include "core/scenario/scenario_file.h"
#include "core/scenario/setup_values.h"
#include "core/story/network.h"
#include "core/story/story.h"

namespace qvaro {

namespace {

std::string placed(std::size_t line, std::size_t column, std::string_view expected) {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(expected);
}

const SetupLine* lineFor(const std::vector<SetupLine>& setup, std::string_view name) {
    const auto found = std::find_if(setup.begin(), setup.end(),
                                    [name](const SetupLine& line) { return line.name == name; });
    return found == setup.end() ? nullptr : &*found;
}

// The settings the setup lines make, each as the command line would hold it.
struct LessonSetup {
    std::optional<std::uint64_t> seed;
    int users = 3;
    std::optional<double> loss;
    bool recover = false;
    std::optional<std::int64_t> resendAfter;
    std::optional<OrderName> order;
};

// The reader has checked every value already; a value it let through that does
// not read is still told as the line's fault rather than ignored.
std::variant<LessonSetup, std::string> readSetup(const std::vector<SetupLine>& setup) {
    LessonSetup read;
    for (const SetupLine& line : setup) {
        Expected expected;
        if (line.name == "seed") {
            expected = readSeedValue(line.value, read.seed);
        } else if (line.name == "users") {
            expected = readUsersValue(line.value, read.users);
        } else if (line.name == "loss") {
            double loss = 0;
            expected = readLossValue(line.value, loss);
            read.loss = loss;
        } else if (line.name == "recover") {
            read.recover = true;
        } else if (line.name == "resend-after") {
            std::int64_t nanos = 0;
            expected = readResendAfterValue(line.value, nanos);
            read.resendAfter = nanos;
        } else if (line.name == "order") {
            OrderName order = OrderName::Sequencer;
            expected = readOrderValue(line.value, order);
            read.order = order;
        } else {
            expected = "a known setting";
        }
        if (expected) return placed(line.line, line.valueColumn, "expected " + *expected);
    }
    return read;
}

// Keeps the @ delays to the users of the run, as the program does.
void keepPlansToUsers(Scenario& scenario, int users) {
    for (auto& plans : scenario.copies) {
        if (plans.size() <= static_cast<std::size_t>(users)) continue;
        plans.resize(static_cast<std::size_t>(users));
        while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
    }
}

}  // namespace

std::variant<RunRecord, std::string> tellLesson(std::string_view text,
                                                const LessonTelling& telling) {
    // @ fields may name more users than the run has: the extra delays are dropped.
    std::vector<SetupLine> setupLines;
    auto parsed = parseScenario(text, MaxUserCount, &setupLines);
    if (const auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::string expected = error->expected;
        if (error->sender != SenderFault::None) {
            // The range of senders is the lesson's own users line's, read before the fault.
            int users = 3;
            if (const SetupLine* line = lineFor(setupLines, "users"))
                (void)readUsersValue(line->value, users);
            expected = senderExpected(error->sender, users);
        }
        return placed(error->line, error->column, expected);
    }
    Scenario scenario = std::get<Scenario>(std::move(parsed));
    auto read = readSetup(setupLines);
    if (const auto* fault = std::get_if<std::string>(&read)) return *fault;
    const LessonSetup setup = std::get<LessonSetup>(read);
    const OrderName order = telling.order.value_or(setup.order.value_or(OrderName::Sequencer));
    const std::string orderText(orderNameText(order));

    if (setup.resendAfter && !setup.recover) {
        return placed(lineFor(setupLines, "resend-after")->line, 1,
                      "expected recover with resend-after (a line \"recover\")");
    }
    // Losses and recovery are shown with the sequencer only.
    const std::string onlySequencer = ": losses and recovery are shown with the sequencer only";
    if (order != OrderName::Sequencer) {
        if (setup.loss.value_or(0) > 0) {
            const SetupLine* line = lineFor(setupLines, "loss");
            return placed(line->line, line->valueColumn,
                          "expected a loss of 0 with order " + orderText + onlySequencer);
        }
        if (setup.recover) {
            const SetupLine* line = lineFor(setupLines, "recover");
            return placed(line->line, line->valueColumn,
                          "expected no recover with order " + orderText + onlySequencer);
        }
        if (scenario.firstLoss.line != 0) {
            return placed(scenario.firstLoss.line, scenario.firstLoss.column,
                          "expected no lost copy (x) with order " + orderText + onlySequencer);
        }
    }
    keepPlansToUsers(scenario, setup.users);
    // A message from a user who is not in the run cannot be sent.
    if (const auto error = checkSenders(scenario, setup.users))
        return placed(error->line, error->column, error->expected);

    StoryPlan plan;
    plan.seed = setup.seed.value_or(telling.seedWhenNone);
    plan.users = setup.users;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    plan.loss = setup.loss.value_or(0);
    plan.recover = setup.recover;
    if (setup.resendAfter) plan.resendAfter = *setup.resendAfter;
    plan.order = order;

    RunRecord record;
    record.info.users = setup.users;
    record.info.messages.reserve(scenario.messages.size());
    for (const MessagesQueue& entry : scenario.messages) {
        record.info.messages.push_back(
            ScenarioRow{entry.incomingMessage.messageType, entry.incomingMessage.message,
                        entry.waitDuration, entry.sender, entry.replyTo});
    }
    record.info.seed = plan.seed;
    record.info.recover = setup.recover;
    record.info.loss = setup.loss;
    record.info.order = order;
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
