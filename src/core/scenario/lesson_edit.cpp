// Editing a lesson's text in place. The text is read with the scenario reader,
// which also says where each message's fields and each setup line stand; an
// edit then splices new bytes over exactly the field (or element) it concerns.

#include "core/scenario/lesson_edit.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/scenario/messages.h"
#include "core/scenario/scenario_chars.h"
#include "core/scenario/scenario_file.h"
#include "core/scenario/setup_values.h"

namespace qvaro {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

EditedLesson unchanged(std::string_view text) { return EditedLesson{false, std::string(text), {}}; }

EditedLesson refused(std::string_view text, std::string fault) {
    return EditedLesson{false, std::string(text), std::move(fault)};
}

// The text with the bytes from `begin` to `end` replaced by `with`.
EditedLesson spliced(std::string_view text, std::size_t begin, std::size_t end,
                     std::string_view with) {
    std::string out;
    out.reserve(text.size() - (end - begin) + with.size());
    out.append(text.substr(0, begin)).append(with).append(text.substr(end));
    return EditedLesson{true, std::move(out), {}};
}

std::string_view textOf(std::string_view text, TextSpan span) {
    return text.substr(span.begin, span.end - span.begin);
}

// "LINE:COLUMN: expected ...", as the reader's fault is told everywhere.
std::string placed(const ScenarioError& error) {
    return std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.expected;
}

// CR LF when the text's first line ends so, LF otherwise.
std::string_view lineEnding(std::string_view text) {
    const std::size_t lineFeed = text.find('\n');
    return lineFeed != std::string_view::npos && lineFeed > 0 && text[lineFeed - 1] == '\r' ? "\r\n"
                                                                                            : "\n";
}

std::optional<std::string> messageFault(std::uint64_t message, std::size_t messages) {
    if (message >= 1 && message <= messages) return std::nullopt;
    return "The lesson has " + std::to_string(messages) +
           (messages == 1 ? " message" : " messages") + ": there is no message " +
           std::to_string(message) + ".";
}

// ---------------------------------------------------------------------------
// A copy's plan: one element of the @ field.

CopyPlan normalised(CopyPlan plan) {
    if (plan.kind != CopyPlan::Kind::Fixed) plan.extraSeconds = 0;
    return plan;
}

CopyPlan planOf(const std::vector<CopyPlan>& plans, int user) {
    const auto index = static_cast<std::size_t>(user - 1);
    return index < plans.size() ? plans[index] : CopyPlan{};
}

std::string elementOf(const CopyPlan& plan) {
    switch (plan.kind) {
        case CopyPlan::Kind::Fixed:
            return std::string(1, static_cast<char>('0' + plan.extraSeconds));
        case CopyPlan::Kind::Lost:
            return "x";
        case CopyPlan::Kind::Drawn:
            break;
    }
    return "";
}

// The elements of an @ field as written ("@4,,X" gives 4, nothing and X; "@" none).
std::vector<std::string> elementsOf(std::string_view field) {
    std::vector<std::string> elements;
    if (field.size() <= 1) return elements;
    std::size_t begin = 1;
    while (true) {
        const std::size_t comma = field.find(',', begin);
        elements.emplace_back(field.substr(begin, comma - begin));
        if (comma == std::string_view::npos) return elements;
        begin = comma + 1;
    }
}

std::string atField(const std::vector<std::string>& elements) {
    std::string field = "@";
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (k > 0) field.push_back(',');
        field.append(elements[k]);
    }
    return field;
}

EditedLesson editCopy(std::string_view text, const Scenario& scenario, const ScenarioLayout& layout,
                      const CopyEdit& edit) {
    if (auto fault = messageFault(edit.message, layout.messages.size()))
        return refused(text, *fault);
    if (edit.user < 1 || edit.user > MaxUserCount) {
        return refused(text, "A copy goes to a user from 1 to 9: there is no user " +
                                 std::to_string(edit.user) + ".");
    }
    const CopyPlan plan = normalised(edit.plan);
    if (plan.kind == CopyPlan::Kind::Fixed &&
        (plan.extraSeconds < 0 || plan.extraSeconds > MaxExtraSeconds))
        return refused(text, "A copy's fixed delay is 0 to 4 whole seconds.");
    const auto index = static_cast<std::size_t>(edit.message - 1);
    if (planOf(scenario.copies[index], edit.user) == plan) return unchanged(text);

    const MessageSpans& spans = layout.messages[index];
    if (spans.plans.empty()) {
        // Only a plan that is not Drawn comes here: the line gets an @ field after
        // its last field. The last field is not in @ form, or it would be the @ field.
        std::vector<std::string> elements(static_cast<std::size_t>(edit.user));
        elements.back() = elementOf(plan);
        return spliced(text, spans.fieldsEnd, spans.fieldsEnd,
                       std::string(" ").append(atField(elements)));
    }

    std::vector<std::string> elements = elementsOf(textOf(text, spans.plans));
    if (elements.size() < static_cast<std::size_t>(edit.user))
        elements.resize(static_cast<std::size_t>(edit.user));
    elements[static_cast<std::size_t>(edit.user - 1)] = elementOf(plan);
    while (!elements.empty() && elements.back().empty()) elements.pop_back();
    // A word in @ form keeps an @ field after it, "@" alone, so that it stays the word.
    if (!elements.empty() || (!spans.word.empty() && isAtField(textOf(text, spans.word))))
        return spliced(text, spans.plans.begin, spans.plans.end, atField(elements));
    // Nothing left to fix: the field goes, with the blanks before it.
    const std::size_t before = spans.word.empty() ? spans.type.end : spans.word.end;
    return spliced(text, before, spans.plans.end, "");
}

// ---------------------------------------------------------------------------
// An uplink's delay: the "+D" of a user's sender field.

EditedLesson editUplink(std::string_view text, const Scenario& scenario,
                        const ScenarioLayout& layout, const UplinkEdit& edit) {
    if (auto fault = messageFault(edit.message, layout.messages.size()))
        return refused(text, *fault);
    const auto index = static_cast<std::size_t>(edit.message - 1);
    const MessagesQueue& message = scenario.messages[index];
    if (message.sender == 0) {
        return refused(text, "Message " + std::to_string(edit.message) +
                                 " is Main's: only a user's message goes over an uplink.");
    }
    if (edit.extra && (*edit.extra < 0 || *edit.extra > MaxExtraSeconds))
        return refused(text, "An uplink's fixed delay is 0 to 4 whole seconds.");
    if (message.uplinkExtra == edit.extra.value_or(-1)) return unchanged(text);

    const TextSpan sender = layout.messages[index].sender;
    const std::string_view written = textOf(text, sender);
    std::string field(written.substr(0, written.find('+')));  // "U2" of "U2+1"
    if (edit.extra) field.append("+").push_back(static_cast<char>('0' + *edit.extra));
    return spliced(text, sender.begin, sender.end, field);
}

// ---------------------------------------------------------------------------
// A setup line.

// Whether a name or value keeps its line one line and readable: no control
// character (line ends, tabs, C1) and no line or paragraph separator.
bool keepsOneLine(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        char32_t codePoint = 0;
        (void)classifyFileCharacter(text.substr(at), length, codePoint);
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
            codePoint == 0x2029)
            return false;
        at += length;
    }
    return true;
}

std::string setupNames() {
    std::string names;
    const std::size_t count = std::size(SetupOptionNames);
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) names += k + 1 == count ? " or " : ", ";
        names += SetupOptionNames[k];
    }
    return names;
}

// A new setup line: after the last one, else before the first message or crash
// line, else at the end of a text of comments and blank lines.
EditedLesson insertSetup(std::string_view text, const ScenarioLayout& layout,
                         std::string_view line) {
    std::size_t at = text.size();
    if (!layout.setup.empty()) {
        at = layout.setup.back().lineEnd;
    } else {
        if (!layout.messages.empty()) at = layout.messages.front().lineStart;
        if (!layout.faultLines.empty()) at = std::min(at, layout.faultLines.front());
    }
    const std::string_view ending = lineEnding(text);
    const std::size_t textStart = text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    std::string inserted;
    // After a last line without a line end, one goes first.
    if (at > textStart && text[at - 1] != '\n') inserted.append(ending);
    inserted.append(line).append(ending);
    return spliced(text, at, at, inserted);
}

EditedLesson editSetup(std::string_view text, const ScenarioLayout& layout, const SetupEdit& edit) {
    if (!keepsOneLine(edit.name) || (edit.value && !keepsOneLine(*edit.value)))
        return refused(text,
                       "A setup line is one line: its name and value hold no line end or "
                       "other control character.");
    if (!isSetupOption(edit.name)) {
        return refused(text, "A setup line is named " + setupNames() + ": there is none named \"" +
                                 edit.name + "\".");
    }
    const SetupSpans* found = nullptr;
    for (const SetupSpans& line : layout.setup) {
        if (textOf(text, line.name) == edit.name) found = &line;
    }
    if (found == nullptr) {
        if (!edit.value) return unchanged(text);
        std::string line = edit.name;
        if (!edit.value->empty()) line.append(" ").append(*edit.value);
        return insertSetup(text, layout, line);
    }

    if (!edit.value) return spliced(text, found->lineStart, found->lineEnd, "");
    const std::string& value = *edit.value;
    if (found->value.empty()) {
        if (value.empty()) return unchanged(text);
        return spliced(text, found->name.end, found->name.end, std::string(" ").append(value));
    }
    // No value: it goes with the blanks before it.
    if (value.empty()) return spliced(text, found->name.end, found->value.end, "");
    if (textOf(text, found->value) == value) return unchanged(text);
    return spliced(text, found->value.begin, found->value.end, value);
}

}  // namespace

EditedLesson editLesson(std::string_view text, const LessonEdit& edit) {
    ScenarioLayout layout;
    auto read = parseScenario(text, MaxUserCount, nullptr, &layout);
    if (const auto* error = std::get_if<ScenarioError>(&read)) {
        // A text of setup lines and comments can take a setup line before its first message.
        if (!(layout.readToEnd && std::holds_alternative<SetupEdit>(edit)))
            return refused(text, placed(*error));
    }
    if (const auto* setup = std::get_if<SetupEdit>(&edit)) return editSetup(text, layout, *setup);
    const Scenario& scenario = std::get<Scenario>(read);
    if (const auto* copy = std::get_if<CopyEdit>(&edit))
        return editCopy(text, scenario, layout, *copy);
    return editUplink(text, scenario, layout, std::get<UplinkEdit>(edit));
}

}  // namespace qvaro
