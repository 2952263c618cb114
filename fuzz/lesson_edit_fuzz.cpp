// Any bytes as a lesson, and an act chosen by the first two bytes: editing never
// fails but with a sentence and the text given back; an edit that is made leaves
// a text that reads back, with the act's one change (a copy's plan, an uplink's
// delay, a setup line's value) and the same number of messages.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/lesson_edit.h"
#include "core/scenario/scenario_file.h"
#include "fuzz_check.h"

namespace {

constexpr int MostUsers = 9;
constexpr const char* SetupNames[] = {"seed",         "users", "loss",   "recover",
                                      "resend-after", "order", "standby"};
constexpr const char* SetupValues[] = {"7",      "3",      "0.2", "",        "10",
                                       "agreed", "random", "x y", "careless"};

qvaro::CopyPlan planOf(const std::vector<qvaro::CopyPlan>& plans, int user) {
    const auto index = static_cast<std::size_t>(user - 1);
    return index < plans.size() ? plans[index] : qvaro::CopyPlan{};
}

// The act chosen by two bytes: its kind, message, user and value.
qvaro::LessonEdit actOf(std::uint8_t first, std::uint8_t second) {
    const std::uint64_t message = 1 + (second % 8);
    switch (first % 3) {
        case 0: {
            qvaro::CopyPlan plan;
            const int value = (first / 3) % 7;  // 0 to 4 fixed, 5 drawn, 6 lost
            if (value <= 4) plan = {qvaro::CopyPlan::Kind::Fixed, value};
            if (value == 6) plan.kind = qvaro::CopyPlan::Kind::Lost;
            return qvaro::CopyEdit{message, 1 + (second / 8) % 10, plan};  // user 10 is refused
        }
        case 1: {
            const int value = (first / 3) % 6;
            return qvaro::UplinkEdit{message, value < 5 ? std::optional<int>(value) : std::nullopt};
        }
        default: {
            const std::size_t name = (first / 3) % std::size(SetupNames);
            const std::size_t value = second % (std::size(SetupValues) + 1);
            return qvaro::SetupEdit{SetupNames[name],
                                    value < std::size(SetupValues)
                                        ? std::optional<std::string>(SetupValues[value])
                                        : std::nullopt};
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const qvaro::LessonEdit act = actOf(data[0], data[1]);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const qvaro::EditedLesson made = qvaro::editLesson(text, act);
    if (!made.fault.empty() || !made.edited) {
        FUZZ_CHECK(!made.edited && made.text == text);
        return 0;
    }
    FUZZ_CHECK(made.text != text);
    std::vector<qvaro::SetupLine> setup;
    const auto after = qvaro::parseScenario(made.text, MostUsers, &setup);
    if (const auto* setupAct = std::get_if<qvaro::SetupEdit>(&act)) {
        // The line is there with its value, or gone; the text may now hold a fault of
        // the value (the reader names it), but never loses a line it had.
        if (std::holds_alternative<qvaro::Scenario>(after)) {
            bool found = false;
            for (const qvaro::SetupLine& line : setup) {
                if (line.name != setupAct->name) continue;
                found = true;
                FUZZ_CHECK(setupAct->value && line.value == *setupAct->value);
            }
            FUZZ_CHECK(found == setupAct->value.has_value());
        }
        return 0;
    }
    // A copy's or an uplink's edit is made on a text that reads: so does the result.
    const auto before = qvaro::parseScenario(text, MostUsers);
    FUZZ_CHECK(std::holds_alternative<qvaro::Scenario>(before));
    FUZZ_CHECK(std::holds_alternative<qvaro::Scenario>(after));
    const qvaro::Scenario& was = std::get<qvaro::Scenario>(before);
    const qvaro::Scenario& is = std::get<qvaro::Scenario>(after);
    FUZZ_CHECK(was.messages.size() == is.messages.size());
    if (const auto* copy = std::get_if<qvaro::CopyEdit>(&act)) {
        const std::size_t index = copy->message - 1;
        FUZZ_CHECK(planOf(is.copies[index], copy->user).kind == copy->plan.kind);
        for (std::size_t k = 0; k < is.messages.size(); ++k) {
            FUZZ_CHECK(is.messages[k] == was.messages[k]);
            if (k != index) FUZZ_CHECK(is.copies[k] == was.copies[k]);
        }
    } else {
        const auto& uplink = std::get<qvaro::UplinkEdit>(act);
        const std::size_t index = uplink.message - 1;
        FUZZ_CHECK(is.messages[index].uplinkExtra == uplink.extra.value_or(-1));
        FUZZ_CHECK(is.copies == was.copies);
    }
    return 0;
}
