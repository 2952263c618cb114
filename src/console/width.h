#pragma once
// Display width: how many console columns a UTF-8 text occupies.

#include <cstdint>
#include <string_view>

namespace qvaro {

// When on, characters of ambiguous East Asian width count two columns. Decided
// once at start-up, before the first output; only read afterwards.
extern bool eastAsianMode;

// Columns of one code point: 0, 1 or 2.
int CodePointWidth(char32_t codePoint);
int CodePointWidth(char32_t codePoint, bool eastAsian);

// Columns of a UTF-8 text, summed over its extended grapheme clusters. Bytes that
// are not valid UTF-8 count as U+FFFD each.
std::int64_t DisplayWidth(std::string_view text);
std::int64_t DisplayWidth(std::string_view text, bool eastAsian);

// DisplayWidth of the line with its SGR colour sequences removed.
std::int64_t visibleWidth(std::string_view line);
std::int64_t visibleWidth(std::string_view line, bool eastAsian);

}  // namespace qvaro
