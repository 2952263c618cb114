/*
 * Turns a lesson's text into a prepared lesson, or into a message that says where it is at fault.
 * The text is parsed into a scenario and setup lines, and the run settings are worked out from
 * those lines and the given settings. Only then is the number of users known, so the scenario is
 * trimmed and checked against it before the story is filled. The first fault found ends the work.
 */
#include "core/lesson/lesson_plan.h"

#include <utility>
#include <vector>

namespace qvaro {

namespace {

std::string placed(std::size_t line, std::size_t column, std::string_view expected) {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(expected);
}

// Keeps the @ delays to the users of the run, as the program does.
void keepPlansToUsers(Scenario& scenario, int users) {
    for (auto& plans : scenario.copies) {
        if (plans.size() <= static_cast<std::size_t>(users)) continue;
        // With 3 users, the plans fixed, Drawn, Drawn, fixed are cut to three, then the trailing
        // Drawn ones go and one is left. Lists that already fit are not touched.
        plans.resize(static_cast<std::size_t>(users));
        while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
    }
}

}  // namespace

std::variant<PreparedLesson, std::string> prepareLesson(std::string_view text,
                                                        const RunSettings& given,
                                                        std::uint64_t seedWhenNone) {
    // @ fields may name more users than the run has: the extra delays are dropped.
    std::vector<SetupLine> setupLines;
    // The run's user count depends on the setup lines read here, so parsing allows up to
    // MaxUserCount and the real limit is applied further down.
    auto parsed = parseScenario(text, MaxUserCount, &setupLines);
    if (const auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::string expected = error->expected;
        if (error->sender != SenderFault::None) {
            // The range of senders is the lesson's own users line's, read before the fault.
            expected = senderExpected(error->sender, usersInForce(setupLines, given));
        }
        return placed(error->line, error->column, expected);
    }
    PreparedLesson lesson;
    // The scenario is moved into the lesson and then edited through a reference, so the trimming
    // below also shows in the returned lesson.
    lesson.scenario = std::get<Scenario>(std::move(parsed));
    Scenario& scenario = lesson.scenario;
    auto made = settingsOf(setupLines, given, scenario.firstLoss);
    if (const auto* fault = std::get_if<SettingFault>(&made)) return placedFault(*fault);
    lesson.settings = std::get<RunSettings>(std::move(made));
    const RunSettings& setup = lesson.settings;
    const OrderName order = setup.orderOfRun();

    // Must run before plan.copies is filled, or the story would keep delays for users outside the
    // run.
    keepPlansToUsers(scenario, setup.users);
    // A message from a user who is not in the run cannot be sent.
    if (const auto error = checkSenders(scenario, setup.users))
        return placed(error->line, error->column, error->expected);

    StoryPlan& plan = lesson.story.plan;
    // The setup's own seed wins, even when it is 0; seedWhenNone counts only when none is set.
    plan.seed = setup.seed.value_or(seedWhenNone);
    plan.users = setup.users;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    // The plan needs a number, so an unset loss becomes 0 here, while info.loss below takes the
    // setting as it is.
    plan.loss = setup.loss.value_or(0);
    plan.recover = setup.recover;
    // Without a setting, the value that StoryPlan starts with stays.
    if (setup.resendAfter) plan.resendAfter = *setup.resendAfter;
    plan.order = order;
    plan.standby = setup.standby;

    RunInfo& info = lesson.story.info;
    info.users = setup.users;
    info.messages.reserve(scenario.messages.size());
    for (const MessagesQueue& entry : scenario.messages) {
        info.messages.push_back(ScenarioRow{entry.incomingMessage.messageType,
                                            entry.incomingMessage.message, entry.waitDuration,
                                            entry.sender, entry.replyTo});
    }
    // Taken from the plan, so the seed reported is the one used, including a fallback.
    info.seed = plan.seed;
    info.recover = setup.recover;
    info.loss = setup.loss;
    info.order = order;
    info.standby = setup.standby;
    info.faults = scenario.faults;
    // Copied rather than moved, because lesson.scenario is returned too and must keep its
    // messages.
    lesson.story.messages = scenario.messages;
    return lesson;
}

}  // namespace qvaro
