#pragma once
// printf-style formatting for the program's own format constants, type-safe:
// "%s" inserts a text unchanged, "%d" a whole number in decimal and "%v" a value
// in its natural form (whole numbers in decimal, floating-point numbers in their
// shortest exact form, exponent form from a magnitude of one million on).
// "%%" writes one "%". A placeholder without an argument is written as it stands,
// and arguments without a placeholder are ignored.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvaro {

// Whole numbers without a sign; bool is a truth value, not a number to print.
template <typename T>
concept UnsignedNumber = std::unsigned_integral<T> && !std::same_as<T, bool>;

class FormatArg {
public:
    FormatArg(std::string_view text) : value_(text) {}
    FormatArg(const std::string& text) : value_(std::string_view(text)) {}
    FormatArg(const char* text) : value_(std::string_view(text)) {}
    template <std::signed_integral T>
    FormatArg(T number) : value_(static_cast<std::int64_t>(number)) {}
    template <UnsignedNumber T>
    FormatArg(T number) : value_(static_cast<std::uint64_t>(number)) {}
    FormatArg(double number) : value_(number) {}

    void appendTo(std::string& out) const;

private:
    std::variant<std::string_view, std::int64_t, std::uint64_t, double> value_;
};

// Formats the arguments into the format (see above).
std::string formatText(std::string_view format, std::initializer_list<FormatArg> args);

// A floating-point number in its natural form: "3", "-0.5", "1e+06", "1.5e+06".
std::string naturalNumber(double number);

// Run time, whole nanoseconds from 0, in seconds with `decimals` decimals, 1 to
// 9, cut rather than rounded: 2'500'000'000 with 2 decimals is "2.50".
std::string runTimeSeconds(std::int64_t at, int decimals);
// The fewest decimals, at least 1, that write every one of these instants exactly.
int runTimeDecimals(const std::vector<std::int64_t>& instants);

}  // namespace qvaro
