// Any bytes as a scenario file: reading never fails but with an error that
// points into the text, and a scenario that was read is saved and read back
// unchanged. The same bytes also build a scenario the way code could (odd
// pauses, words with any bytes, any plans): sanitised and saved, it always reads
// back as the sanitised scenario. The first byte chooses the number of users,
// and whether that scenario may hold a word beyond the length limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/scenario_file.h"
#include "fuzz_check.h"

namespace {

using qvaro::CopyPlan;
using qvaro::Scenario;
using qvaro::ScenarioError;

// Plans are built for at most this many users.
constexpr int MostUsers = 9;

// Takes bytes from the front of the input, zeros once it is used up.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    bool empty() const { return data_.empty(); }
    std::uint8_t byte() {
        if (data_.empty()) return 0;
        const auto value = static_cast<std::uint8_t>(data_[0]);
        data_.remove_prefix(1);
        return value;
    }
    std::string_view take(std::size_t count) {
        count = std::min(count, data_.size());
        const std::string_view taken = data_.substr(0, count);
        data_.remove_prefix(count);
        return taken;
    }

private:
    std::string_view data_;
};

std::int64_t pauseFrom(Bytes& bytes) {
    const std::uint8_t kind = bytes.byte();
    if (kind < 128) return static_cast<std::int64_t>(kind) * 250'000'000;  // 0 to 31.75 s
    std::uint64_t raw = 0;
    for (int k = 0; k < 8; ++k) raw = (raw << 8) | bytes.byte();
    std::int64_t value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;  // anything, negative and huge included
}

// Long words cost time (a debug build with sanitizers handles some 100,000
// characters a second): only one input in sixteen gets one, and only one.
std::string wordFrom(Bytes& bytes, int& longWordsLeft) {
    const std::uint8_t length = bytes.byte();
    if (length < 252 || longWordsLeft == 0) return std::string(bytes.take(length));
    --longWordsLeft;
    // A piece repeated past the length limit.
    std::string piece(bytes.take(length - 250));
    if (piece.empty()) piece = "\xE6\x97\xA5";
    std::string word;
    while (word.size() <= qvaro::MaxWordBytes + 4) word += piece;
    return word;
}

Scenario scenarioFrom(Bytes& bytes, bool longWord) {
    static const char* const types[] = {"text", "image", "video", "TEXT", "Video", "", "end"};
    Scenario scenario;
    int longWordsLeft = longWord ? 1 : 0;
    while (!bytes.empty()) {
        qvaro::MessagesQueue message;
        message.waitDuration = pauseFrom(bytes);
        message.incomingMessage.messageType = types[bytes.byte() % 7];
        message.incomingMessage.message = wordFrom(bytes, longWordsLeft);
        message.timestamp = static_cast<std::int64_t>(bytes.byte());
        std::vector<CopyPlan> plans(bytes.byte() % (MostUsers + 1));
        for (CopyPlan& plan : plans) {
            const std::uint8_t code = bytes.byte();
            plan.kind = static_cast<CopyPlan::Kind>(code % 3);
            plan.extraSeconds = static_cast<int>(code / 3) - 20;
        }
        scenario.messages.push_back(std::move(message));
        if (bytes.byte() % 8 != 0) scenario.copies.push_back(std::move(plans));
    }
    return scenario;
}

Scenario withReadTimestamps(Scenario scenario) {
    std::int64_t elapsed = 0;
    for (qvaro::MessagesQueue& message : scenario.messages) {
        elapsed += message.waitDuration;
        message.timestamp = elapsed;
    }
    return scenario;
}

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
    const Scenario built = scenarioFrom(bytes, data[0] >= 0xF0);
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
        FUZZ_CHECK(std::get<Scenario>(loaded) == withReadTimestamps(fitted));
        // Without a note, the messages are saved as they are.
        if (notes.empty()) FUZZ_CHECK(fitted.messages == built.messages);
    }
    return 0;
}
