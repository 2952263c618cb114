/*
 * Converts between decimal seconds and whole nanoseconds in integer arithmetic alone, so no
 * rounding enters. Parsing splits the text at its first point and checks each side digit by digit;
 * formatting divides, pads and trims.
 */
#include "core/text/decimal.h"

#include "core/text/run_time.h"

namespace qvaro {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::int64_t> parseDecimalSeconds(std::string_view text, std::int64_t maxSeconds) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty()) return std::nullopt;
    // Refuses "2." as well as a tenth decimal, which would be finer than a nanosecond.
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 9))
        return std::nullopt;
    std::int64_t seconds = 0;
    for (char c : whole) {
        if (!isDigit(c)) return std::nullopt;
        seconds = seconds * 10 + (c - '0');
        if (seconds > maxSeconds) return std::nullopt;  // also keeps the product in range
    }
    std::int64_t nanos = 0;
    std::int64_t scale = NanosPerSecond;
    for (char c : fraction) {
        if (!isDigit(c)) return std::nullopt;
        // The scale shrinks before use: "2.05" adds 0 times 100,000,000, then 5 times 10,000,000.
        scale /= 10;
        nanos += (c - '0') * scale;
    }
    // The limit itself is accepted, but no fraction beyond it.
    if (seconds == maxSeconds && nanos > 0) return std::nullopt;
    return seconds * NanosPerSecond + nanos;
}

std::string formatDecimalSeconds(std::int64_t nanos) {
    if (nanos < 0) nanos = 0;
    std::string text = std::to_string(nanos / NanosPerSecond);
    std::int64_t fraction = nanos % NanosPerSecond;
    if (fraction == 0) return text;
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: 1,000,000 becomes "001000000", then trims
    // to "001".
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

}  // namespace qvaro
