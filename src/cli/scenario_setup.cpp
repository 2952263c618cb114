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
    const std::string key(name);
    if (name == "seed") {
        if (options.seed) return key + " " + std::to_string(*options.seed);
        return options.seedRandom ? key + " random" : "";
    }
    if (name == "users") return key + " " + std::to_string(options.users);
    if (name == "loss") return options.loss ? key + " " + naturalNumber(*options.loss) : "";
    if (name == "recover") return options.recover ? key : "";
    if (name == "resend-after") {
        return options.resendAfter ? key + " " + formatDecimalSeconds(*options.resendAfter) : "";
    }
    if (name == "order") {
        return options.order ? key + " " + std::string(orderNameText(*options.order)) : "";
    }
    return "";
}

const SetupLine* lineFor(const std::vector<SetupLine>& setup, std::string_view name) {
    const auto found = std::find_if(setup.begin(), setup.end(),
                                    [name](const SetupLine& line) { return line.name == name; });
    return found == setup.end() ? nullptr : &*found;
}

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
            plans.resize(static_cast<std::size_t>(users));
            while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
        }
    }
    if (most <= static_cast<std::size_t>(users)) return std::nullopt;
    const auto first = static_cast<std::size_t>(users) + 1;
    std::string ignored = formatText("users %d to %d", {first, most});
    if (most == first) ignored = formatText("user %d", {most});
    if (most == first + 1) ignored = formatText("users %d and %d", {first, most});
    return formatText(
        "The scenario fixes delays for %d users; this run has %d %s, so the delays for %s are "
        "ignored",
        {most, users, users == 1 ? "user" : "users", ignored});
}

}  // namespace

std::variant<Lesson, std::string, UsageError> applyLessonSetup(const Options& commandLine,
                                                               const std::vector<SetupLine>& setup,
                                                               const std::string& path,
                                                               Scenario& scenario) {
    Lesson lesson;
    lesson.options = commandLine;
    for (const SetupLine& line : setup) {
        if (onCommandLine(commandLine, line.name)) continue;
        if (line.name == "order" && !commandLine.compare.empty()) continue;
        if (const auto expected = setLongOption(lesson.options, line.name, line.value)) {
            return path + ":" + std::to_string(line.line) + ":" + std::to_string(line.valueColumn) +
                   ": expected " + *expected + "\n";
        }
    }
    // An error names where each setting came from: the command line or this file.
    const SettingSource source = [&](std::string_view name) {
        const SetupLine* line = lineFor(setup, name);
        if (line == nullptr || onCommandLine(commandLine, name)) return commandLineSource(name);
        return "the line \"" + settingText(lesson.options, name) + "\" of " + path;
    };
    if (const auto error = checkOptionsTogether(lesson.options, source)) {
        const SetupLine* resend = lineFor(setup, "resend-after");
        const bool resendAlone = lesson.options.resendAfter && !lesson.options.recover;
        if (!resendAlone || resend == nullptr || onCommandLine(commandLine, "resend-after"))
            return *error;
        return path + ":" + std::to_string(resend->line) +
               ":1: expected recover with resend-after (a line \"recover\" or --recover)\n";
    }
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
            if (seed) text = "seed " + std::to_string(*seed);
        } else if ((name != "users" || options.users != defaults.users) &&
                   (name != "order" || options.orderOfRun() != OrderName::Sequencer)) {
            text = settingText(options, name);
        }
        if (text.empty()) continue;
        const std::size_t blank = text.find(' ');
        setup.push_back({text.substr(0, blank),
                         blank == std::string::npos ? std::string() : text.substr(blank + 1)});
    }
    return setup;
}

}  // namespace qvaro
