#pragma once
// The settings a lesson's setup lines make, named and read as the command line's
// options of the same names: "seed 3", "users 4", "loss 0.2", "recover",
// "resend-after 6", "order agreed", "standby careful".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scenario/order_name.h"
#include "core/scenario/standby_kind.h"

namespace qvaro {

// By long name, in the order a saved file writes them: a new one needs only its
// name added here and its reading below.
inline constexpr std::string_view SetupOptionNames[] = {
    "seed", "users", "loss", "recover", "resend-after", "order", "standby"};
bool isSetupOption(std::string_view name);
// Whether the setting takes a value (false for recover, a switch).
bool setupTakesValue(std::string_view name);

// Each value read whole ("3x", "nan" and "1e999" are faults, not truncations):
// nothing, or what was expected instead.
using Expected = std::optional<std::string>;
Expected readUsersValue(std::string_view text, int& users);
// "random" gives no seed: one is drawn at the start.
Expected readSeedValue(std::string_view text, std::optional<std::uint64_t>& seed);
Expected readLossValue(std::string_view text, double& loss);
Expected readResendAfterValue(std::string_view text, std::int64_t& nanos);
Expected readOrderValue(std::string_view text, OrderName& order);
Expected readStandbyValue(std::string_view text, StandbyKind& kind);
// The value of the setting `name` checked as its reading above would.
Expected checkSetupValue(std::string_view name, std::string_view value);

// A whole number in decimal digits, nothing else.
bool readWholeNumber(std::string_view text, int& value);
bool readWholeNumber(std::string_view text, std::uint64_t& value);
// A finite decimal number written out in full: digits, one optional point and an
// optional exponent; no sign, no "nan" or "inf".
bool readDecimalNumber(std::string_view text, double& value);

}  // namespace qvaro
