/*
 * Fills placeholders from typed arguments and writes numbers and run times as text. formatText
 * walks the format once, copying plain stretches whole and letting each argument append itself by
 * its stored type, so the verb letter does not choose the form. Floating-point arguments go
 * through naturalNumber; the run-time functions use integer division only.
 */
#include "core/text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/numbers.h"

namespace qvaro {

namespace {

// A whole number in decimal, appended without a string of its own.
template <typename Whole>
void appendWhole(std::string& out, Whole number) {
    // Room for the longest 64-bit value, 20 characters with or without a sign; to_chars adds no
    // terminator, hence the explicit end.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

}  // namespace

std::string naturalNumber(double number) {
    const double magnitude = std::fabs(number);
    // Zero is kept out because it lies below 1e-4 and would otherwise take the exponent form.
    const bool exponent =
        std::isfinite(number) && magnitude != 0.0 && (magnitude >= 1e6 || magnitude < 1e-4);
    if (!std::isfinite(number)) {
        if (std::isnan(number)) return "NaN";
        return number < 0 ? "-Inf" : "+Inf";
    }
    return exponent ? shortestScientific(number) : shortestFixed(number);
}

void FormatArg::appendTo(std::string& out) const {
    if (const auto* text = std::get_if<std::string_view>(&value_)) {
        out.append(*text);
    } else if (const auto* whole = std::get_if<std::int64_t>(&value_)) {
        appendWhole(out, *whole);
    } else if (const auto* natural = std::get_if<std::uint64_t>(&value_)) {
        appendWhole(out, *natural);
    } else {
        out.append(naturalNumber(std::get<double>(value_)));
    }
}

std::string formatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 32 * args.size());
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            // The text up to the next verb in one piece.
            const std::size_t verb = std::min(format.find('%', i + 1), format.size());
            out.append(format.substr(i, verb - i));
            // The loop's own increment then lands on the '%', or on the end of the format.
            i = verb - 1;
            continue;
        }
        const char verb = format[i + 1];
        if (verb == '%') {
            out.push_back('%');
            ++i;
        } else if ((verb == 's' || verb == 'd' || verb == 'v') && next != args.end()) {
            next->appendTo(out);
            ++next;
            ++i;
        } else {
            // Only the '%' is written here; the character after it goes out with the next plain
            // stretch.
            out.push_back(c);
        }
    }
    return out;
}

std::string runTimeSeconds(std::int64_t at, int decimals) {
    constexpr std::int64_t Second = 1'000'000'000;
    decimals = std::clamp(decimals, 1, 9);
    at = std::max<std::int64_t>(at, 0);
    std::string text;
    text.reserve(32);
    appendWhole(text, at / Second);
    text.push_back('.');
    // The nine digits of the fraction, leading zeros included, cut to `decimals`.
    char fraction[9];
    std::int64_t rest = at % Second;
    // Filled from the last digit backwards: a rest of 50,000,000 gives "050000000", which two
    // decimals cut to "05".
    for (int i = 8; i >= 0; --i) {
        fraction[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    text.append(fraction, static_cast<std::size_t>(decimals));
    return text;
}

int runTimeDecimals(const std::vector<std::int64_t>& instants) {
    int decimals = 1;
    std::int64_t unit = 100'000'000;  // the step that `decimals` decimals show
    for (const std::int64_t at : instants) {
        // The unit only ever shrinks, so earlier instants stay exact: 1,250,000,000 leaves
        // 50,000,000 at one decimal and nothing at two.
        while (decimals < 9 && at % unit != 0) {
            ++decimals;
            unit /= 10;
        }
    }
    return decimals;
}

}  // namespace qvaro
