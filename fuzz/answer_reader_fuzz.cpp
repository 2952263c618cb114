// Any byte stream as standard input: answers are read until the input is
// exhausted. The first byte chooses how many bytes one read may return, so
// characters and line ends are also split across reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/utf8.h"
#include "dialogue/answer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = data[0] % 16;  // 0: no limit
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    qvaro::StringSource source(input, chunk);
    qvaro::AnswerReader reader(source);

    // Every answer but the last consumes at least one byte, so more reads than
    // bytes (plus the final empty one) mean a loop that does not end.
    std::size_t searchFrom = 0;
    std::size_t answers = 0;
    while (!reader.exhausted()) {
        const std::string answer = reader.readAnswer();
        FUZZ_CHECK(++answers <= input.size() + 1);
        FUZZ_CHECK(answer.find('\n') == std::string::npos);

        // No blank inside the word; bytes that are not valid UTF-8 are kept.
        for (std::size_t i = 0; i < answer.size();) {
            char32_t codePoint = 0;
            const std::size_t length =
                qvaro::decodeUtf8(std::string_view(answer).substr(i), codePoint);
            FUZZ_CHECK(length >= 1);
            FUZZ_CHECK(!qvaro::isAnswerBlank(codePoint));
            i += length;
        }

        // Each answer is a piece of the input, after the one before it.
        if (!answer.empty()) {
            const std::size_t at = input.find(answer, searchFrom);
            FUZZ_CHECK(at != std::string::npos);
            searchFrom = at + answer.size();
        }
    }
    // Once exhausted, answers stay empty.
    FUZZ_CHECK(reader.readAnswer().empty());
    return 0;
}
