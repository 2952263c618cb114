// Any bytes as a scenario file: reading never fails but with an error that
// points into the text, and a scenario that was read is saved and read back
// unchanged. The same bytes also build a scenario the way code could (odd
// pauses, words with any bytes, any plans, crashes and restarts that make
// sense): sanitised and saved, it always reads back as the sanitised scenario.
// The first byte chooses the number of users.
// Words beyond the length limit cost a thousand times more than these inputs
// and have a target of their own (scenario_long_word_fuzz.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/scenario_file.h"
#include "fuzz_check.h"
#include "scenario_build.h"

namespace {

using qvaro::Scenario;
using qvaro::ScenarioError;
using qvaro::fuzz::Bytes;
using qvaro::fuzz::MostUsers;

void checkErrorPointsIntoText(std::string_view text, const ScenarioError& error) {
    FUZZ_CHECK(std::string_view(error.expected).starts_with("expected "));
    FUZZ_CHECK(error.line >= 1 && error.column >= 1);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t lineStart = 0;
    for (std::size_t line = 1; line < error.line; ++line) {
        const std::size_t lineFeed = text.find('\n', lineStart);
        FUZZ_CHECK(lineFeed != std::string_view::npos);
        lineStart = lineFeed + 1;
    }
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    FUZZ_CHECK(error.column <= lineEnd - lineStart + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int users = 1 + data[0] % 9;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Load, save, load.
    const auto first = qvaro::parseScenario(text, users);
    if (const auto* error = std::get_if<ScenarioError>(&first)) {
        checkErrorPointsIntoText(text, *error);
    } else {
        const Scenario& scenario = std::get<Scenario>(first);
        FUZZ_CHECK(!scenario.messages.empty());
        FUZZ_CHECK(scenario.copies.size() == scenario.messages.size());
        FUZZ_CHECK(scenario.faultPlaces.size() == scenario.faults.size());
        for (std::size_t f = 0; f < scenario.faults.size(); ++f) {
            FUZZ_CHECK(scenario.faults[f].after <= scenario.messages.size());
            FUZZ_CHECK(f == 0 || scenario.faults[f - 1].after <= scenario.faults[f].after);
            FUZZ_CHECK(scenario.faultPlaces[f].line >= 1 && scenario.faultPlaces[f].column >= 1);
        }
        // Every process named was read against the same users.
        FUZZ_CHECK(!qvaro::checkSenders(scenario, users));
        std::vector<std::string> notes;
        FUZZ_CHECK(qvaro::sanitiseForFile(scenario, notes) == scenario);
        FUZZ_CHECK(notes.empty());

        const std::string saved = qvaro::formatScenario(scenario, data[0]);
        const auto second = qvaro::parseScenario(saved, users);
        FUZZ_CHECK(std::holds_alternative<Scenario>(second));
        FUZZ_CHECK(std::get<Scenario>(second) == scenario);
        FUZZ_CHECK(qvaro::formatScenario(std::get<Scenario>(second), data[0]) == saved);
    }

    // Sanitise, save, load.
    Bytes bytes(text);
    const Scenario built = qvaro::fuzz::scenarioFrom(bytes);
    std::vector<std::string> notes;
    const Scenario fitted = qvaro::sanitiseForFile(built, notes);
    FUZZ_CHECK(fitted.copies.size() == built.messages.size());
    const std::string saved = qvaro::formatScenario(built, std::nullopt);
    FUZZ_CHECK(saved == qvaro::formatScenario(fitted, std::nullopt));
    const auto loaded = qvaro::parseScenario(saved, MostUsers);
    if (built.messages.empty()) {
        FUZZ_CHECK(std::holds_alternative<ScenarioError>(loaded));
    } else {
        FUZZ_CHECK(std::holds_alternative<Scenario>(loaded));
        FUZZ_CHECK(std::get<Scenario>(loaded) == qvaro::fuzz::withReadTimestamps(fitted));
        // Without a note, the messages and faults are saved as they are.
        if (notes.empty()) FUZZ_CHECK(fitted.messages == built.messages);
        if (notes.empty()) FUZZ_CHECK(fitted.faults == built.faults);
    }
    return 0;
}
