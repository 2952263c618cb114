#include "cli/scenario_file.h"

namespace qvaro {

// Placeholder until the format is read and written.
std::variant<Scenario, ScenarioError> parseScenario(std::string_view, int) {
    return ScenarioError{1, 1, "a scenario"};
}

std::string formatScenario(const Scenario&, std::optional<std::uint64_t>) { return {}; }

Scenario sanitiseForFile(const Scenario& scenario, std::vector<std::string>&) { return scenario; }

}  // namespace qvaro
