/*
 * Turns the text of a setting into a typed value, or into a phrase saying what was expected in its
 * place. The readers returning Expected parse into a local first and assign the caller's variable
 * only once the range or name has been accepted, so a refused text leaves the old setting
 * standing. checkSetupValue picks a reader by name and runs it on a throwaway target, so checking
 * a value and reading it follow the same rules.
 */
#include "core/scenario/setup_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

#include "core/scenario/messages.h"
#include "core/text/decimal.h"
#include "core/text/numbers.h"
#include "core/text/run_time.h"

namespace qvaro {

namespace {

// On false, value may already have changed: from_chars stores 3 for "3x" and stops at the x, and
// only the comparison with the end of the text refuses it. Callers must not use value after a
// failure.
template <typename T>
bool readWhole(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool isSetupOption(std::string_view name) {
    return std::find(std::begin(SetupOptionNames), std::end(SetupOptionNames), name) !=
           std::end(SetupOptionNames);
}

// False for an unknown name as well, so false alone does not mark a switch; ask isSetupOption to
// tell them apart.
bool setupTakesValue(std::string_view name) { return isSetupOption(name) && name != "recover"; }

bool readWholeNumber(std::string_view text, int& value) { return readWhole(text, value); }
bool readWholeNumber(std::string_view text, std::uint64_t& value) { return readWhole(text, value); }

bool readDecimalNumber(std::string_view text, double& value) {
    // Refuses a sign or a leading space before parseNumber sees the text, while ".5" may go on.
    if (text.empty() || (!(text[0] >= '0' && text[0] <= '9') && text[0] != '.')) return false;
    for (char c : text) {
        // Letters of "nan", "inf" and hexadecimal forms such as "0x1p3" end the reading here; e is
        // let through for exponents, as in "1e-3".
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I' || c == 'x' || c == 'X' || c == 'p' ||
            c == 'P')
            return false;
    }
    const std::optional<double> read = parseNumber(text);
    if (!read || !std::isfinite(*read)) return false;
    value = *read;
    return true;
}

Expected readUsersValue(std::string_view text, int& users) {
    int read = 0;
    // "-2" parses as an int and is turned down by read < 1. The phrase below spells out the upper
    // bound, so it has to change along with MaxUserCount.
    if (!readWhole(text, read) || read < 1 || read > MaxUserCount)
        return "a whole number of users from 1 to 9";
    users = read;
    return std::nullopt;
}

Expected readSeedValue(std::string_view text, std::optional<std::uint64_t>& seed) {
    // Matched in exactly this spelling; "Random" falls through to the number and is refused. An
    // empty optional keeps "random" distinct from the seed 0.
    if (text == "random") {
        seed.reset();
        return std::nullopt;
    }
    std::uint64_t read = 0;
    // One above the largest value, 18446744073709551616, overflows in from_chars and is refused,
    // not wrapped to 0.
    if (!readWhole(text, read))
        return "a whole number from 0 to 18446744073709551615, or \"random\"";
    seed = read;
    return std::nullopt;
}

Expected readLossValue(std::string_view text, double& loss) {
    double read = 0;
    if (!readDecimalNumber(text, read) || read < 0 || read >= 1)
        return "a probability of loss from 0 up to, not including, 1";
    loss = read;
    return std::nullopt;
}

Expected readResendAfterValue(std::string_view text, std::int64_t& nanos) {
    // Below a tenth of a second a user would ask again and again long before any
    // answer could come (a request alone takes at least a second).
    const std::optional<std::int64_t> read = parseDecimalSeconds(text, 86400);
    // Only the lower bound is compared here, in whole nanoseconds, and exactly a tenth of a second
    // passes; 86400 goes to parseDecimalSeconds above.
    if (!read || *read < NanosPerSecond / 10) return "a timeout in seconds from 0.1 to 86400";
    nanos = *read;
    return std::nullopt;
}

Expected readOrderValue(std::string_view text, OrderName& order) {
    const std::optional<OrderName> read = orderNamed(text);
    if (!read) return "an order: none, fifo, causal, sequencer or agreed";
    order = *read;
    return std::nullopt;
}

Expected readStandbyValue(std::string_view text, StandbyKind& kind) {
    const std::optional<StandbyKind> read = standbyKindNamed(text);
    if (!read) return "a takeover: careful or careless";
    kind = *read;
    return std::nullopt;
}

Expected checkSetupValue(std::string_view name, std::string_view value) {
    if (name == "seed") {
        std::optional<std::uint64_t> seed;
        return readSeedValue(value, seed);
    }
    if (name == "users") {
        int users = 0;
        return readUsersValue(value, users);
    }
    if (name == "loss") {
        double loss = 0;
        return readLossValue(value, loss);
    }
    if (name == "resend-after") {
        std::int64_t nanos = 0;
        return readResendAfterValue(value, nanos);
    }
    if (name == "order") {
        OrderName order = OrderName::Sequencer;
        return readOrderValue(value, order);
    }
    if (name == "standby") {
        StandbyKind kind = StandbyKind::Careful;
        return readStandbyValue(value, kind);
    }
    // The value is not looked at, since a switch has none to read.
    if (name == "recover") return std::nullopt;
    // A name added to SetupOptionNames without a branch above ends here, and each of its values is
    // refused.
    return "a known setting";
}

}  // namespace qvaro
