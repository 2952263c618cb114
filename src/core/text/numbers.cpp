#include "core/text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace qvaro {
namespace {

// A non-negative decimal number: digits[0].digits[1]... times 10^exponent, with no
// trailing zeros; zero is "0" with exponent 0.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

void dropTrailingZeros(Decimal& number) {
    const auto last = number.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        number = Decimal{"0", 0};
    } else {
        number.digits.resize(last + 1);
    }
}

// The magnitude printed with `decimals` digits after the first.
Decimal printed(double magnitude, int decimals) {
    char buffer[800];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*e", decimals, magnitude);
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    const auto e = text.find('e');
    Decimal number;
    number.digits.push_back(text[0]);
    if (decimals > 0) number.digits.append(text.substr(2, e - 2));
    const bool negative = text[e + 1] == '-';
    std::from_chars(text.data() + e + 2, text.data() + text.size(), number.exponent);
    if (negative) number.exponent = -number.exponent;
    dropTrailingZeros(number);
    return number;
}

// The exact value of a finite magnitude. No double needs more than 767
// significant digits, so printf rounds nothing here and all rounding is ours,
// the same under every C library.
Decimal exactDecimal(double magnitude) { return printed(magnitude, 766); }

// Enough of the magnitude to round it to 18 significant digits or fewer: its
// first 19 digits and then a '1' standing for a rest that is not zero, or, when
// that is unsure, the exact value. Cheaper than the exact value, which for most
// doubles runs to hundreds of digits.
Decimal leadingDecimal(double magnitude) {
    // Printed to 41 digits: a non-zero digit past the 19th means the first 19
    // are exact (no carry reached them) and the rest is not zero.
    Decimal number = printed(magnitude, 40);
    if (number.digits.size() <= 19) return exactDecimal(magnitude);
    number.digits.resize(19);
    number.digits.push_back('1');
    return number;
}

// The most significant digits that leadingDecimal can be rounded to.
constexpr int LeadingDigits = 18;

// The first `count` significant digits, plus one in the last place when `up`.
Decimal cut(const Decimal& number, int count, bool up) {
    Decimal out{number.digits.substr(0, static_cast<std::size_t>(count)), number.exponent};
    if (up) {
        auto i = out.digits.size();
        while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
        if (i == 0) {
            out.digits.insert(out.digits.begin(), '1');
            ++out.exponent;
        } else {
            ++out.digits[i - 1];
        }
    }
    dropTrailingZeros(out);
    return out;
}

// Whether the digits past the first `count` are more than half a unit in the last
// kept place, or exactly half and the kept digits odd.
bool roundsUp(const Decimal& number, int count) {
    const auto at = static_cast<std::size_t>(count);
    if (at >= number.digits.size()) return false;
    const char next = number.digits[at];
    if (next != '5') return next > '5';
    if (at + 1 < number.digits.size()) return true;  // trailing zeros are dropped
    return at > 0 && (number.digits[at - 1] - '0') % 2 == 1;
}

// Rounded to `count` significant digits, halves to even; `count` may be zero or
// less when the last kept place lies above the leading digit.
Decimal roundTo(const Decimal& number, int count) {
    if (count >= static_cast<int>(number.digits.size())) return number;
    if (count < 0) return Decimal{"0", 0};
    if (count == 0) {
        if (!roundsUp(number, 0)) return Decimal{"0", 0};
        return Decimal{"1", number.exponent + 1};
    }
    return cut(number, count, roundsUp(number, count));
}

// The digit standing for 10^place.
char digitAt(const Decimal& number, int place) {
    const int index = number.exponent - place;
    if (index < 0 || index >= static_cast<int>(number.digits.size())) return '0';
    return number.digits[static_cast<std::size_t>(index)];
}

std::string layFixed(const Decimal& number, int decimals) {
    std::string out;
    for (int place = std::max(number.exponent, 0); place >= 0; --place) {
        out.push_back(digitAt(number, place));
    }
    if (decimals > 0) out.push_back('.');
    for (int place = -1; place >= -decimals; --place) out.push_back(digitAt(number, place));
    return out;
}

std::string layScientific(const Decimal& number) {
    std::string out(1, number.digits[0]);
    if (number.digits.size() > 1) {
        out.push_back('.');
        out.append(number.digits, 1);
    }
    out.push_back('e');
    out.push_back(number.exponent < 0 ? '-' : '+');
    const int exponent = std::abs(number.exponent);
    if (exponent < 10) out.push_back('0');
    out.append(std::to_string(exponent));
    return out;
}

// Decimals needed to write the number in fixed form without losing a digit.
int decimalsOf(const Decimal& number) {
    return std::max(static_cast<int>(number.digits.size()) - 1 - number.exponent, 0);
}

bool readsBackTo(const Decimal& number, double magnitude) {
    return std::strtod(layScientific(number).c_str(), nullptr) == magnitude;
}

// The `count`-digit number nearest to the magnitude that reads back to it, if
// any: the one rounded to nearest (halves to even), else the one on the other
// side, which can be the only one near a power of two, where the reading
// interval is wider above than below.
std::optional<Decimal> readableWith(const Decimal& exact, double magnitude, int count) {
    if (count >= static_cast<int>(exact.digits.size())) return exact;
    const bool up = roundsUp(exact, count);
    for (const bool side : {up, !up}) {
        Decimal candidate = cut(exact, count, side);
        if (readsBackTo(candidate, magnitude)) return candidate;
    }
    return std::nullopt;
}

// The fewest significant digits that read back to the magnitude; of two such
// candidates the nearer, and on an exact tie the even one. A count that works
// keeps working with more digits, so the count is found by halving.
Decimal shortestDecimal(double magnitude) {
    // Seventeen digits always read back, so the leading digits are enough.
    const Decimal exact = leadingDecimal(magnitude);
    int low = 1;
    int high = 17;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (readableWith(exact, magnitude, middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return *readableWith(exact, magnitude, low);
}

// "inf", "-inf", "nan" or "-nan", for a value that is not finite.
std::string notFinite(double value) {
    std::string out = std::signbit(value) ? "-" : "";
    return out + (std::isnan(value) ? "nan" : "inf");
}

std::string sign(double value) { return std::signbit(value) ? "-" : ""; }

std::string fixedOf(const Decimal& shortest, double magnitude) {
    // Past 2^53 every double is a whole number, and <charconv> writes it in full
    // rather than padding the shortest digits with zeros.
    if (magnitude >= 9007199254740992.0) return layFixed(exactDecimal(magnitude), 0);
    return layFixed(shortest, decimalsOf(shortest));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool sameWord(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// "nan" or "nan(" letters, digits and underscores ")", any case.
bool isNanWord(std::string_view text) {
    if (text.size() < 3 || !sameWord(text.substr(0, 3), "nan")) return false;
    if (text.size() == 3) return true;
    if (text.size() < 5 || text[3] != '(' || text.back() != ')') return false;
    for (const char c : text.substr(4, text.size() - 5)) {
        if (!isDigit(c) && !isLetter(c) && c != '_') return false;
    }
    return true;
}

// Digits with at most one point and at least one digit, then an optional
// exponent with digits; says whether a mantissa digit is not zero.
bool isDecimal(std::string_view text, bool& nonZero) {
    std::size_t i = 0;
    int digits = 0;
    nonZero = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            ++digits;
            nonZero = nonZero || text[i] != '0';
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i == text.size()) return true;
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

namespace {

// The value with `decimals` decimals the quick way, from the scaled value rounded
// to a whole number, when that rounding cannot be a near tie: the product is off
// by at most half a unit in its last place, far less than its distance from a half.
// Nothing when the answer needs the exact expansion.
std::optional<std::string> quickFixed(double value, int decimals) {
    constexpr double Powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals > 9) return std::nullopt;
    const double scaled = std::fabs(value) * Powers[decimals];
    if (!(scaled < 1e15)) return std::nullopt;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * 1e-15 + 1e-300) return std::nullopt;
    auto digits = static_cast<std::uint64_t>(fraction > 0.5 ? whole + 1 : whole);
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, digits);
    std::string body(text, written.ptr);
    const auto count = static_cast<std::size_t>(decimals);
    if (body.size() <= count) body.insert(0, count + 1 - body.size(), '0');
    if (decimals > 0) body.insert(body.size() - count, 1, '.');
    return std::signbit(value) ? "-" + body : body;
}

// The shortest form the quick way for a value with few decimals, such as a
// coordinate to a hundredth of a pixel: the fewest decimals, up to four, that read
// back to the value give the shortest digits, written in fixed form when that is
// not longer than the exponent form. Nothing when the full search is needed.
std::optional<std::string> quickShortest(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) return std::nullopt;
    for (int decimals = 0; decimals <= 4; ++decimals) {
        std::optional<std::string> fixed = quickFixed(value, decimals);
        if (!fixed) return std::nullopt;
        if (std::strtod(fixed->c_str(), nullptr) != value) continue;
        // The digits that count: without the sign, the point and the zeros around them.
        std::string digits;
        for (const char c : *fixed)
            if (c >= '0' && c <= '9') digits.push_back(c);
        const std::size_t first = digits.find_first_not_of('0');
        const std::size_t last = digits.find_last_not_of('0');
        const std::size_t significant = last - first + 1;
        // d[.ddd]e+XX: the point only after a first digit that has others behind it.
        const std::size_t scientific =
            (value < 0 ? 1 : 0) + significant + (significant > 1 ? 1 : 0) + 4;
        if (fixed->size() > scientific) return std::nullopt;
        return fixed;
    }
    return std::nullopt;
}

}  // namespace

std::string shortestNumber(double value) {
    if (!std::isfinite(value)) return notFinite(value);
    if (std::optional<std::string> quick = quickShortest(value)) return std::move(*quick);
    const double magnitude = std::fabs(value);
    const Decimal shortest = shortestDecimal(magnitude);
    const std::string scientific = layScientific(shortest);
    // From 10^23 on the fixed form has more characters than any exponent form;
    // skip writing out its hundreds of digits.
    if (shortest.exponent >= 23) return sign(value) + scientific;
    const std::string fixed = fixedOf(shortest, magnitude);
    return sign(value) + (fixed.size() <= scientific.size() ? fixed : scientific);
}

std::string shortestFixed(double value) {
    if (!std::isfinite(value)) return notFinite(value);
    const double magnitude = std::fabs(value);
    return sign(value) + fixedOf(shortestDecimal(magnitude), magnitude);
}

std::string shortestScientific(double value) {
    if (!std::isfinite(value)) return notFinite(value);
    return sign(value) + layScientific(shortestDecimal(std::fabs(value)));
}

std::string fixedNumber(double value, int decimals) {
    if (!std::isfinite(value)) return notFinite(value);
    decimals = std::max(decimals, 0);
    if (std::optional<std::string> quick = quickFixed(value, decimals)) return std::move(*quick);
    const double magnitude = std::fabs(value);
    Decimal number = leadingDecimal(magnitude);
    int count = number.exponent + 1 + decimals;
    if (count > LeadingDigits) {
        number = exactDecimal(magnitude);
        count = number.exponent + 1 + decimals;
    }
    return sign(value) + layFixed(roundTo(number, count), decimals);
}

std::optional<double> parseNumber(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view rest = text.substr(negative ? 1 : 0);
    if (sameWord(rest, "inf") || sameWord(rest, "infinity")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (isNanWord(rest)) return negative ? -std::nan("") : std::nan("");
    bool nonZero = false;
    if (!isDecimal(rest, nonZero)) return std::nullopt;
    // strtod wants a terminated text; the view may not be one.
    const std::string copy(rest);
    const double magnitude = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(magnitude) || (nonZero && magnitude == 0)) return std::nullopt;
    return negative ? -magnitude : magnitude;
}

}  // namespace qvaro
