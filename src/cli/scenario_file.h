#pragma once
// Scenario files: one message a line, "PAUSE TYPE [CONTENT [@D1,D2,...]]".
// Reading checks everything and names the first fault by line and column;
// writing gives a text that reads back to the same scenario.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulation/copy_plan.h"
#include "simulation/messages.h"

namespace qvaro {


struct Scenario {
    std::vector<MessagesQueue> messages;
    // copies[k][u]: the plan of message k's copy to user u + 1; shorter (or empty)
    // lists leave the remaining copies drawn. Same length as messages.
    std::vector<std::vector<CopyPlan>> copies;
    bool operator==(const Scenario&) const = default;
};

struct ScenarioError {
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // from 1, in bytes
    std::string expected;    // what was expected there, e.g. "a pause of at most 86400 seconds"
};

// Limits of the format.
inline constexpr std::int64_t MaxPauseSeconds = 86400;
inline constexpr std::size_t MaxWordBytes = 65536;
inline constexpr std::size_t MaxLineBytes = 1024 * 1024;

// Reads a whole file's text. `users` bounds the numbers of an @ field.
std::variant<Scenario, ScenarioError> parseScenario(std::string_view text, int users);

// The scenario as a file's text; with a seed, a "# seed N" comment line first.
// Words and pauses the format cannot hold are changed (see sanitiseForFile).
std::string formatScenario(const Scenario& scenario, std::optional<std::uint64_t> seed);

// A typed scenario made fit for the format: pauses below 0 become 0 and above
// 86400 s become 86400 s; a word's invalid UTF-8 bytes and control characters
// become U+FFFD and it is cut to 65,536 bytes. `notes` gets one short reason per
// kind of change made ("a pause below 0 s saved as 0 s"), none when nothing changed.
Scenario sanitiseForFile(const Scenario& scenario, std::vector<std::string>& notes);

}  // namespace qvaro
