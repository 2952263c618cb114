// A scenario built with one word past the length limit, the way a person can
// type one: sanitised, the word is cut on a character boundary to the limit
// and a note says so; saved, it reads back as the sanitised scenario. Each input
// writes and reads some 65,000 bytes, so this target runs far fewer inputs a
// second than the others and has them to itself.
//
// Input: the first byte picks the message that gets the long word, the second
// the length of the piece repeated into it (a piece of the bytes after it);
// the rest builds the scenario as in scenario_file_fuzz.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/scenario_file.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"
#include "scenario_build.h"

namespace {

bool validUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = qvaro::decodeUtf8(text, codePoint);
        if (length == 1 && codePoint == qvaro::InvalidUtf8Byte) return false;
        text.remove_prefix(length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvaro::fuzz::Bytes bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t which = bytes.byte();
    std::string piece(bytes.take(1 + bytes.byte() % 8));
    if (piece.empty()) piece = "\xE6\x97\xA5";
    qvaro::Scenario built = qvaro::fuzz::scenarioFrom(bytes);
    if (built.messages.empty()) built.messages.emplace_back();

    std::string& word = built.messages[which % built.messages.size()].incomingMessage.message;
    word.clear();
    while (word.size() <= qvaro::MaxWordBytes + 4) word += piece;

    std::vector<std::string> notes;
    const qvaro::Scenario fitted = qvaro::sanitiseForFile(built, notes);
    FUZZ_CHECK(!notes.empty());
    FUZZ_CHECK(fitted.messages.size() == built.messages.size());
    for (const qvaro::MessagesQueue& message : fitted.messages) {
        const std::string& fittedWord = message.incomingMessage.message;
        FUZZ_CHECK(fittedWord.size() <= qvaro::MaxWordBytes);
        // Cut in front of a character, never inside one.
        FUZZ_CHECK(validUtf8(fittedWord));
    }

    const std::string saved = qvaro::formatScenario(built, std::nullopt);
    FUZZ_CHECK(saved == qvaro::formatScenario(fitted, std::nullopt));
    const auto loaded = qvaro::parseScenario(saved, qvaro::fuzz::MostUsers);
    FUZZ_CHECK(std::holds_alternative<qvaro::Scenario>(loaded));
    FUZZ_CHECK(std::get<qvaro::Scenario>(loaded) == qvaro::fuzz::withReadTimestamps(fitted));
    return 0;
}
