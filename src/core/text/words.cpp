#include "core/text/words.h"

#include "core/text/utf8.h"

namespace qvaro {

bool isAnswerBlank(char32_t c) {
    return c == 0x09 || (c >= 0x0B && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lower-casing for the comparisons of the dialogue. The answers are only ever
// compared with ASCII words, so only the characters whose Unicode simple
// lower-case mapping (one character to one character) is ASCII have to be
// mapped: A to Z, U+0130 LATIN CAPITAL LETTER I WITH DOT ABOVE (to "i") and
// U+212A KELVIN SIGN (to "k"). Every other character either maps to itself or
// to a character outside ASCII, and stays outside ASCII either way, so keeping
// it unchanged gives exactly the comparison results of the full table. The
// simple mapping, not the special-casing one that turns U+0130 into "i" plus a
// combining dot, is the character-by-character mapping. Bytes that are not
// valid UTF-8 are kept unchanged.
std::string lowerCaseWord(std::string_view word) {
    std::string lower;
    lower.reserve(word.size());
    for (std::size_t i = 0; i < word.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(word.substr(i), codePoint);
        if (codePoint >= 'A' && codePoint <= 'Z') {
            lower.push_back(static_cast<char>(codePoint - 'A' + 'a'));
        } else if (codePoint == 0x0130) {
            lower.push_back('i');
        } else if (codePoint == 0x212A) {
            lower.push_back('k');
        } else {
            lower.append(word.substr(i, length));
        }
        i += length;
    }
    return lower;
}

}  // namespace qvaro
