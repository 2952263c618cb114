#pragma once
// Decoding UTF-8 one character at a time, keeping bytes that are not part of a
// valid sequence as characters of their own.

#include <cstddef>
#include <string_view>

namespace qvaro {

// A byte that does not begin a complete valid sequence decodes as this.
inline constexpr char32_t InvalidUtf8Byte = 0xFFFD;

// Bytes of the sequence that a lead byte announces; 0 for a byte that cannot
// begin one.
std::size_t utf8SequenceLength(unsigned char lead);

// Whether `byte` may stand at `index` (1 to 3) of a sequence that begins with
// `lead`: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8ContinuationFits(unsigned char lead, std::size_t index, unsigned char byte);

// Decodes the character at the start of `bytes` (not empty) and returns its
// length; 1 with InvalidUtf8Byte for a byte that begins no complete valid sequence.
std::size_t decodeUtf8(std::string_view bytes, char32_t& codePoint);

}  // namespace qvaro
