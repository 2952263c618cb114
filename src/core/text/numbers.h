#pragma once
// Writing and reading floating-point numbers, byte for byte as the standard
// library's <charconv> does on Linux, but without its floating-point overloads,
// which the web build's library lacks. Built on snprintf and strtod, which read
// and write in the "C" locale because the program never calls setlocale.
//
// For infinities and NaNs every writer gives "inf", "-inf", "nan" or "-nan"
// (the sign bit decides), as <charconv> does.

#include <optional>
#include <string>
#include <string_view>

namespace qvaro {

// The shortest text that reads back to the same double, in fixed or exponent
// form, whichever is shorter, fixed on a tie: "0.1", "-0", "100", "1e+05",
// "1.5e-07", "9007199254740992". As std::to_chars(first, last, value).
std::string shortestNumber(double value);

// The shortest digits in fixed form: "1000000", "0.0001234". A value of 2^53 or
// more is written out exactly, as <charconv> does: 1e23 is
// "99999999999999991611392". As std::to_chars with chars_format::fixed.
std::string shortestFixed(double value);

// The shortest digits in exponent form, at least two exponent digits: "1e+06",
// "-2.5e-07". As std::to_chars with chars_format::scientific.
std::string shortestScientific(double value);

// The exact value rounded to `decimals` decimals (0 or more), halves to even:
// fixedNumber(0.25, 1) is "0.2", fixedNumber(-0.04, 1) is "-0.0". As
// std::to_chars with chars_format::fixed and that precision.
std::string fixedNumber(double value, int decimals);

// The whole text read as a number, as std::from_chars reads a double: an
// optional '-' (no '+', no blanks), digits with an optional point and at least
// one digit, an optional exponent ("e5", "E-3"), or "inf", "infinity", "nan",
// "nan(chars)" in any case. Nothing else may follow. A number too large for a
// double, or so small that it would read as zero, gives nothing, while one in
// the subnormal range is read.
std::optional<double> parseNumber(std::string_view text);

}  // namespace qvaro
