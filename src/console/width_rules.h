#pragma once
// The column width of a code point worked out directly from the five code-point
// classes and the two ordered rule lists. CodePointWidth answers from a
// precomputed per-code-point table instead; this form is the reference that the
// table is checked against.

#include <span>

#include "console/unicode_tables.h"

namespace qvaro {

// Whether the code point lies in one of the sorted ranges.
bool inRanges(std::span<const unicode::CodePointRange> ranges, char32_t cp);

// Width by the rule list of the given mode: 0, 1 or 2.
int codePointWidthByRules(char32_t cp, bool eastAsian);

}  // namespace qvaro
