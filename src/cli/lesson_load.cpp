#include "cli/lesson_load.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "cli/output_file.h"
#include "cli/scenario_setup.h"

namespace qvaro {

namespace {

// A scenario file above this size is refused unread.
constexpr std::size_t MaxScenarioFileBytes = std::size_t{256} << 20;

// Reads and checks the scenario file; on a fault, the FILE:LINE:COLUMN line. A
// fault at a sender gives the range of the run's users: the command line's, or the
// file's own users line, or the default.
std::variant<Scenario, std::string> loadScenario(const std::string& path, const Options& options,
                                                 std::vector<SetupLine>& setup, std::string& read) {
    auto text = readFileWhole(path, MaxScenarioFileBytes);
    if (const auto* failure = std::get_if<ReadFailure>(&text))
        return path + ":1:1: expected a readable scenario file (" + failure->reason + ")\n";
    read = std::get<std::string>(std::move(text));
    // @ fields may name more users than are in force: the extra delays are dropped.
    auto parsed = parseScenario(read, MaxUsers, &setup);
    if (const auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::string expected = error->expected;
        if (error->sender != SenderFault::None)
            expected = senderExpected(error->sender, usersInForce(setup, settingsIn(options)));
        return path + ":" + std::to_string(error->line) + ":" + std::to_string(error->column) +
               ": " + expected + "\n";
    }
    return std::get<Scenario>(std::move(parsed));
}

}  // namespace

std::variant<LoadedLesson, std::string> loadLesson(const Options& commandLine) {
    const std::string& path = *commandLine.scenarioFile;
    std::vector<SetupLine> setup;
    std::string text;
    auto loaded = loadScenario(path, commandLine, setup, text);
    if (auto* line = std::get_if<std::string>(&loaded)) return std::move(*line);
    LoadedLesson lesson{commandLine, std::get<Scenario>(std::move(loaded)), {}, std::move(text)};
    auto applied = applyLessonSetup(commandLine, setup, path, lesson.scenario);
    if (auto* line = std::get_if<std::string>(&applied)) return std::move(*line);
    if (const auto* error = std::get_if<UsageError>(&applied)) return usageErrorLine(*error);
    lesson.options = std::get<Lesson>(applied).options;
    lesson.notes = std::get<Lesson>(std::move(applied)).notes;
    // A message from a user who is not in the run cannot be sent.
    if (const auto error = checkSenders(lesson.scenario, lesson.options.users)) {
        return path + ":" + std::to_string(error->line) + ":" + std::to_string(error->column) +
               ": " + error->expected + "\n";
    }
    return lesson;
}

}  // namespace qvaro
