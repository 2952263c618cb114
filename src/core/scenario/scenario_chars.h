#pragma once
// The characters of a scenario file: what separates its fields, what may stand
// in a word and what may not, shared by the reader and the writer.

#include <cstddef>
#include <string_view>

#include "core/text/utf8.h"
#include "core/text/words.h"

namespace qvaro {

enum class FileCharacter : unsigned char {
    Word,        // part of a field
    Blank,       // separates fields (isAnswerBlank; CR is one)
    LineFeed,    // ends a line
    Nul,         // U+0000
    Control,     // any other C0 control, DEL or a C1 control
    InvalidUtf8  // a byte that begins no complete valid UTF-8 sequence
};

// Classifies the character at the start of `bytes` (not empty), sets its length
// in bytes and its code point (U+FFFD for an invalid byte).
inline FileCharacter classifyFileCharacter(std::string_view bytes, std::size_t& length,
                                           char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
        if (lead == '\n') return FileCharacter::LineFeed;
        if (lead == ' ' || lead == '\t' || (lead >= 0x0B && lead <= 0x0D))
            return FileCharacter::Blank;
        if (lead == 0) return FileCharacter::Nul;
        if (lead < 0x20 || lead == 0x7F) return FileCharacter::Control;
        return FileCharacter::Word;
    }
    length = decodeUtf8(bytes, codePoint);
    if (length == 1) return FileCharacter::InvalidUtf8;
    if (isAnswerBlank(codePoint)) return FileCharacter::Blank;  // U+0085 among them
    if (codePoint <= 0x9F) return FileCharacter::Control;
    return FileCharacter::Word;
}

}  // namespace qvaro
