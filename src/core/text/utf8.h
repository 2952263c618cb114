#pragma once
// Decoding UTF-8 one character at a time, keeping bytes that are not part of a
// valid sequence as characters of their own. Inline: the width measure decodes
// every character of every line it is given.

#include <cstddef>
#include <string>
#include <string_view>

namespace qvaro {

// A byte that does not begin a complete valid sequence decodes as this.
inline constexpr char32_t InvalidUtf8Byte = 0xFFFD;

// Bytes of the sequence that a lead byte announces; 0 for a byte that cannot
// begin one.
inline std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `byte` may stand at `index` (1 to 3) of a sequence that begins with
// `lead`: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool utf8ContinuationFits(unsigned char lead, std::size_t index, unsigned char byte) {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (index == 1) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    return byte >= low && byte <= high;
}

// Decodes the character at the start of `bytes` (not empty) and returns its
// length; 1 with InvalidUtf8Byte for a byte that begins no complete valid sequence.
inline std::size_t decodeUtf8(std::string_view bytes, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = utf8SequenceLength(lead);
    if (length == 1) {
        codePoint = lead;
        return 1;
    }
    if (length == 0 || bytes.size() < length) {
        codePoint = InvalidUtf8Byte;
        return 1;
    }
    char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!utf8ContinuationFits(lead, i, byte)) {
            codePoint = InvalidUtf8Byte;
            return 1;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    codePoint = value;
    return length;
}

// Appends a code point (at most U+10FFFF, not a surrogate) as UTF-8.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace qvaro
