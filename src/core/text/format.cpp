#include "core/text/format.h"

#include <algorithm>
#include <cmath>

#include "core/text/numbers.h"

namespace qvaro {

std::string naturalNumber(double number) {
    const double magnitude = std::fabs(number);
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
        out.append(std::to_string(*whole));
    } else if (const auto* natural = std::get_if<std::uint64_t>(&value_)) {
        out.append(std::to_string(*natural));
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
            out.push_back(c);
        }
    }
    return out;
}

std::string runTimeSeconds(std::int64_t at, int decimals) {
    constexpr std::int64_t Second = 1'000'000'000;
    decimals = std::clamp(decimals, 1, 9);
    at = std::max<std::int64_t>(at, 0);
    std::string fraction = std::to_string(at % Second);
    fraction.insert(0, 9 - fraction.size(), '0');
    return std::to_string(at / Second) + "." +
           fraction.substr(0, static_cast<std::size_t>(decimals));
}

int runTimeDecimals(const std::vector<std::int64_t>& instants) {
    int decimals = 1;
    std::int64_t unit = 100'000'000;  // the step that `decimals` decimals show
    for (const std::int64_t at : instants) {
        while (decimals < 9 && at % unit != 0) {
            ++decimals;
            unit /= 10;
        }
    }
    return decimals;
}

}  // namespace qvaro
