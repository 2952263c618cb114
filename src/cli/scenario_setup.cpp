/*
 * Merges a lesson file's setup lines with the command line's options and, in the other direction,
 * turns a run's options back into setup lines for saving. On the way in, the merged settings go
 * into a copy of the command line's options first; the note and the trimming of delays come after,
 * since both must see the values in force. The command line's own options stay untouched beside
 * the copy, so the note can tell where each value came from.
 */
#include "cli/scenario_setup.h"

#include <algorithm>

#include "core/text/decimal.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

bool onCommandLine(const Options& options, std::string_view name) {
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// "seed 7", "recover": a setting as a setup line writes it; empty when not in force.
std::string settingText(const Options& options, std::string_view name) {
    return settingLineText(settingsIn(options), name);
}

// Returns the first line of that name, or null; the pointer goes into setup and lasts only while
// that vector is unchanged.
const SetupLine* lineFor(const std::vector<SetupLine>& setup, std::string_view name) {
    const auto found = std::find_if(setup.begin(), setup.end(),
                                    [name](const SetupLine& line) { return line.name == name; });
    return found == setup.end() ? nullptr : &*found;
}

// With seed 7 in a.txt and --users 3 over its users 4, the parts read "seed 7 (a.txt)" and "users
// 3 (command line, over a.txt's users 4)". They follow the order of SetupOptionNames, not that of
// the file.
std::string setupNote(const Options& options, const Options& commandLine,
                      const std::vector<SetupLine>& setup, const std::string& path) {
    std::string note = "Setup in force: ";
    bool first = true;
    for (const std::string_view name : SetupOptionNames) {
        const SetupLine* fromFile = lineFor(setup, name);
        const bool fromCommandLine = onCommandLine(commandLine, name);
        if (name == "order" && fromFile && !options.compare.empty()) {
            // A comparison runs every order it names, the lesson's own among them.
            note += std::string(first ? "" : ", ") + "order " + fromFile->value + " (" + path +
                    ", set aside by --compare)";
            first = false;
            continue;
        }
        const std::string text = settingText(options, name);
        // A value that neither side set is a default and goes unmentioned.
        if ((!fromFile && !fromCommandLine) || text.empty()) continue;
        note += (first ? "" : ", ") + text;
        first = false;
        if (!fromCommandLine) {
            note += " (" + path + ")";
        } else if (fromFile) {
            const std::string filed =
                fromFile->value.empty() ? fromFile->name : fromFile->name + " " + fromFile->value;
            note += " (command line, over " + path + "'s " + filed + ")";
        } else {
            note += " (command line)";
        }
    }
    return note;
}

// Keeps the @ delays to the users in force; the note when some were dropped.
std::optional<std::string> keepPlansToUsers(Scenario& scenario, int users) {
    std::size_t most = 0;
    for (auto& plans : scenario.copies) {
        most = std::max(most, plans.size());
        if (plans.size() > static_cast<std::size_t>(users)) {
            // Only a list that is cut loses its trailing Drawn plans: with 2 users, Lost, Drawn,
            // Lost is cut to Lost, Drawn and ends as Lost.
            plans.resize(static_cast<std::size_t>(users));
            while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
        }
    }
    if (most <= static_cast<std::size_t>(users)) return std::nullopt;
    const auto first = static_cast<std::size_t>(users) + 1;
    // Users count from 1: with 3 users, a longest list of 4 gives "user 4", 5 gives "users 4 and
    // 5", and 6 keeps "users 4 to 6".
    std::string ignored = formatText("users %d to %d", {first, most});
    if (most == first) ignored = formatText("user %d", {most});
    if (most == first + 1) ignored = formatText("users %d and %d", {first, most});
    return formatText(
        "The scenario fixes delays for %d users; this run has %d %s, so the delays for %s are "
        "ignored",
        {most, users, users == 1 ? "user" : "users", ignored});
}

}  // namespace

// The error exits come before keepPlansToUsers, so a failed call leaves the scenario's copies
// untrimmed.
std::variant<Lesson, std::string, UsageError> applyLessonSetup(const Options& commandLine,
                                                               const std::vector<SetupLine>& setup,
                                                               const std::string& path,
                                                               Scenario& scenario) {
    Lesson lesson;
    lesson.options = commandLine;
    if (auto error = compareConflict(commandLine)) return *error;
    auto made = settingsOf(setup, settingsIn(commandLine), scenario.firstLoss);
    if (const auto* fault = std::get_if<SettingFault>(&made)) {
        // Every setting involved in the file: a fault of the file, at its line.
        if (fault->inFile()) return path + ":" + placedFault(*fault) + "\n";
        return settingUsageError(*fault, path);
    }
    putSettings(lesson.options, std::get<RunSettings>(made));
    if (!setup.empty()) lesson.notes.push_back(setupNote(lesson.options, commandLine, setup, path));
    if (auto note = keepPlansToUsers(scenario, lesson.options.users)) {
        lesson.notes.push_back(std::move(*note));
    }
    return lesson;
}

std::vector<SetupLine> setupInForce(const Options& options, std::optional<std::uint64_t> seed) {
    const Options defaults;
    std::vector<SetupLine> setup;
    for (const std::string_view name : SetupOptionNames) {
        std::string text;
        if (name == "seed") {
            // A drawn seed is held in RunSeeds, not in options, so the seed comes as an argument.
            if (seed) text = "seed " + std::to_string(*seed);
        } else if ((name != "users" || options.users != defaults.users) &&
                   (name != "order" || options.orderOfRun() != OrderName::Sequencer)) {
            text = settingText(options, name);
        }
        if (text.empty()) continue;
        // "seed 7" splits into seed and 7; "recover" has no blank, so substr takes the whole text
        // as the name and the value stays empty.
        const std::size_t blank = text.find(' ');
        setup.push_back({text.substr(0, blank),
                         blank == std::string::npos ? std::string() : text.substr(blank + 1)});
    }
    return setup;
}

}  // namespace qvaro
