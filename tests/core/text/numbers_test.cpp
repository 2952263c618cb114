/*
 * Checks the number writers and parseNumber by giving the same input to the standard to_chars and
 * from_chars and demanding equal results. The native helpers wrap the standard calls, and the two
 * expectSame helpers compare one value or one text, sign and refusal included. The tests differ
 * mainly in where their inputs come from: a shared table of edge values, literal lists, or random
 * generators with fixed seeds, so that a failing case comes back on the next run. KnownTexts and
 * the last test compare with literals instead.
 */
#include "core/text/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qvaro {
namespace {

// The native library is the reference: these tests run where <charconv> has its
// floating-point overloads, so each case checks our text against its text.

std::string nativeText(double value) {
    // to_chars writes no terminating zero, so the string must end at the returned pointer. Without
    // a format it picks the shorter of the fixed and scientific forms.
    char buffer[400];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string nativeText(double value, std::chars_format format) {
    // The fixed form sets the size: the smallest doubles need "0." and up to 324 decimals, which
    // with a sign makes 327 characters.
    char buffer[400];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr);
}

std::string nativeFixed(double value, int decimals) {
    char buffer[400];
    // The tests ask for at most 30 decimals, so the largest double takes a sign, 309 digits, a
    // point and 30 decimals: 341 characters.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::optional<double> nativeParse(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports success once it has read a valid beginning: for "1e5x" it stops at the x
    // without an error. Comparing the end pointer turns such a partial reading into a refusal. A
    // number out of range, such as "1e400", is refused through the error code.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// A failed ASSERT leaves only this helper, so a calling loop goes on with its next value. The
// trace names the value, which the line number alone would not tell.
void expectSameAsNative(double value) {
    SCOPED_TRACE(nativeText(value, std::chars_format::scientific));
    ASSERT_EQ(shortestNumber(value), nativeText(value));
    ASSERT_EQ(shortestFixed(value), nativeText(value, std::chars_format::fixed));
    ASSERT_EQ(shortestScientific(value), nativeText(value, std::chars_format::scientific));
}

void expectSameParse(std::string_view text) {
    SCOPED_TRACE("text \"" + std::string(text) + "\"");
    const auto ours = parseNumber(text);
    const auto native = nativeParse(text);
    // Once both agree and ours holds a value, the native one holds one too, which is what permits
    // *native below.
    ASSERT_EQ(ours.has_value(), native.has_value());
    if (!ours) return;
    // NaN is unequal to itself, so an equality check would fail even where both readings are NaN.
    if (std::isnan(*native)) {
        EXPECT_TRUE(std::isnan(*ours));
    } else {
        EXPECT_EQ(*ours, *native);
    }
    // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately; this also
    // tells "-nan" from "nan".
    EXPECT_EQ(std::signbit(*ours), std::signbit(*native));
}

const std::vector<double>& edgeValues() {
    // Built on the first call and then shared, so a test that needs more values must copy the
    // table. The values around 9007199254740992, which is 2^53, stand where doubles stop holding
    // every whole number.
    static const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 0.5, 2.5, 1e-4, 1e-5, 1.234e-4,
        9.999e-5, 10, 100, 1000, 1e4, 1e5, 1e6, 1.5e6, 999999.0, 123456.0, 1234567.0, 1e15, 1e16,
        1e17, 1e21, 1e22, 1e23, 9.999999999999999e22, 1e100, 1e300, 1e-300, 123456789012.0,
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 18014398509481984.0,
        std::ldexp(1.0, 60), std::ldexp(1.0, 70), std::ldexp(1.0, 1023), std::ldexp(1.0, -1022),
        std::ldexp(1.0, -1074), std::ldexp(1.0, -1073), std::ldexp(3.0, -1074),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(),
        std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), std::nextafter(1e6, 0.0),
        std::nextafter(1e23, 0.0), std::nextafter(1e23, 1e24), 5e-324, 1.7976931348623157e308,
        2.2250738585072009e-308, 2.2250738585072014e-308, 4.9406564584124654e-324,
        // Powers of two whose reading interval is wider above than below.
        std::ldexp(1.0, 54), std::ldexp(1.0, 200), std::ldexp(1.0, -200), std::ldexp(1.0, 976),
        // Fixed and exponent forms of the same length.
        1e-3, 1.5e-3, 12345.0, 1.2345e-4, -1e4, 4.35, 0.3e-4, 7e-10, 9.5367431640625e-07};
    return values;
}

TEST(Numbers, EdgeValuesWriteAsNative) {
    for (const double value : edgeValues()) {
        expectSameAsNative(value);
        expectSameAsNative(-value);
    }
}

TEST(Numbers, NotFiniteWriteAsNative) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(shortestNumber(inf), "inf");
    EXPECT_EQ(shortestNumber(-inf), "-inf");
    EXPECT_EQ(shortestNumber(nan), "nan");
    // Negation flips the sign bit of a NaN, and the text shows that bit.
    EXPECT_EQ(shortestNumber(-nan), "-nan");
    for (const double value : {inf, -inf, nan, -nan}) {
        expectSameAsNative(value);
        EXPECT_EQ(fixedNumber(value, 1), nativeFixed(value, 1));
    }
}

TEST(Numbers, KnownTexts) {
    // A few written out, so a fault shared with the reference still shows.
    EXPECT_EQ(shortestNumber(1e6), "1e+06");
    // Both forms take five characters here, 10000 and 1e+04, and the tie goes to the fixed one.
    // For 1e5 the fixed form would need six, so the exponent form wins.
    EXPECT_EQ(shortestNumber(1e4), "10000");
    EXPECT_EQ(shortestNumber(1e5), "1e+05");
    EXPECT_EQ(shortestNumber(-0.0), "-0");
    EXPECT_EQ(shortestNumber(0.1), "0.1");
    EXPECT_EQ(shortestNumber(1.5e-7), "1.5e-07");
    EXPECT_EQ(shortestNumber(5e-324), "5e-324");
    // The fixed form has 19 characters and wins over 1.152921504606847e+18, which has 21.
    EXPECT_EQ(shortestNumber(std::ldexp(1.0, 60)), "1152921504606846976");
    // These are the exact digits of the double nearest to 1e23: large whole numbers are written
    // out in full, not as short digits padded with zeros.
    EXPECT_EQ(shortestFixed(1e23), "99999999999999991611392");
    EXPECT_EQ(shortestScientific(1.5e6), "1.5e+06");
    // 0.25 is exact in binary, so this is a true tie and goes to the even digit. The same rule
    // takes 2.5 to 2 and 3.5 to 4 below.
    EXPECT_EQ(fixedNumber(0.25, 1), "0.2");
    EXPECT_EQ(fixedNumber(0.35, 1), "0.3");  // 0.35 is a little under 0.35
    // A value that rounds to zero keeps its minus sign.
    EXPECT_EQ(fixedNumber(-0.04, 1), "-0.0");
    // The carry runs through both nines and adds a digit in front.
    EXPECT_EQ(fixedNumber(99.96, 1), "100.0");
    EXPECT_EQ(fixedNumber(2.5, 0), "2");
    EXPECT_EQ(fixedNumber(3.5, 0), "4");
}

TEST(Numbers, RandomBitPatternsWriteAsNative) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Random bits reach the whole range of exponents, subnormals included. About one pattern
        // in 2048 is an infinity or a NaN and is skipped, as those have their own test.
        const double value = fromBits(random());
        if (std::isfinite(value)) expectSameAsNative(value);
    }
}

TEST(Numbers, HumanValuesWriteAsNative) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> whole(-99'999'999, 99'999'999);
    std::uniform_int_distribution<int> power(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // A negative power of ten is itself rounded, so a product can need many digits: 3 * 0.1
        // gives 0.30000000000000004.
        const double value = static_cast<double>(whole(random)) * std::pow(10.0, power(random));
        expectSameAsNative(value);
        // Here both operands are exact and only the quotient is rounded, giving the double nearest
        // to a short decimal: 3 / 10 is written 0.3.
        expectSameAsNative(static_cast<double>(whole(random)) / std::pow(10.0, i % 12));
    }
}

TEST(Numbers, FixedDecimalsAsNative) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    std::uniform_int_distribution<std::int64_t> whole(-9'999'999, 9'999'999);
    for (int i = 0; i < 20000; ++i) {
        // The remainders by 10, 8 and 12 repeat together only after 120 rounds, so a number of
        // decimals meets several scales.
        const int decimals = i % 10;
        // The third value has one digit more than is kept, so a final 5 puts it beside a tie: 35 /
        // 10^2 at one decimal is 0.35.
        const std::vector<double> values = {
            coordinate(random) / std::pow(10.0, i % 8),
            // Halves of the last kept place, exact in binary, for the rounding of ties.
            static_cast<double>(whole(random)) / std::ldexp(1.0, i % 12),
            static_cast<double>(whole(random)) / std::pow(10.0, decimals + 1)};
        for (const double value : values) {
            ASSERT_EQ(fixedNumber(value, decimals), nativeFixed(value, decimals))
                << nativeText(value) << " to " << decimals;
        }
    }
}

TEST(Numbers, FixedDecimalsOfEdgeValuesAsNative) {
    std::vector<double> values = edgeValues();
    // Long expansions at every scale, so every place of rounding is reached.
    for (int power = -12; power <= 22; ++power) {
        values.push_back(2.0 / 3 * std::pow(10.0, power));
        values.push_back(0.7071067811865476 * std::pow(10.0, power));
    }
    for (const double value : values) {
        // Twenty decimals go beyond the 17 significant digits that identify a double, so the exact
        // stored value must show: 0.1 becomes 0.10000000000000000555.
        for (int decimals = 0; decimals <= 20; ++decimals) {
            ASSERT_EQ(fixedNumber(value, decimals), nativeFixed(value, decimals))
                << nativeText(value) << " to " << decimals;
            ASSERT_EQ(fixedNumber(-value, decimals), nativeFixed(-value, decimals))
                << nativeText(-value) << " to " << decimals;
        }
    }
}

TEST(Numbers, ParseTableAsNative) {
    // Several entries sit on either side of a limit. Half the smallest subnormal is about
    // 2.47032822920623272e-324, so the text ending in 28e-324 rounds up to that subnormal and the
    // one ending in 27e-324 falls below it. Likewise 1.7976931348623158e308 still rounds to the
    // largest double, while the one ending in 59e308 overflows. 9007199254740993 is 2^53 + 1,
    // halfway between two doubles.
    const std::vector<std::string_view> texts = {
        "0",
        "-0",
        "1",
        "-1",
        "+1",
        " 1",
        "1 ",
        "",
        "-",
        ".",
        "-.",
        ".5",
        "5.",
        "-.5",
        "1.e3",
        "1.5",
        "1.5.2",
        "1e5",
        "1E5",
        "1e+5",
        "1e-5",
        "1e",
        "1e+",
        "1e-",
        "1e5x",
        "e5",
        ".e5",
        "0x10",
        "0x1p3",
        "1p3",
        "00012",
        "1_000",
        "1,5",
        "inf",
        "INF",
        "-inf",
        "Infinity",
        "-infinity",
        "infin",
        "infinityy",
        "nan",
        "NaN",
        "-nan",
        "nan()",
        "nan(123)",
        "nan(a_B9)",
        "nan(",
        "nan(1 2)",
        "nan(-)",
        "nanx",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "1e-320",
        "4.9e-324",
        "2e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "0e999999999999999999",
        "0.000e-999999",
        "1e999999999999999999",
        "1e-999999999999999999",
        "0.1",
        "0.30000000000000004",
        "9007199254740993",
        "123456789012345678901234567890",
        "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000",
        "2.5",
        "0.25",
        "--1",
        "-+1",
        "1-",
        "1e5.5",
        "\t1"};
    for (const auto text : texts) expectSameParse(text);
}

TEST(Numbers, ParseRandomTextsAsNative) {
    // Short texts from the characters that matter; most are refused, and the
    // refusals must agree as well as the readings.
    constexpr std::string_view Alphabet = "0123456789.-+eEinfaty()x_ ";
    std::mt19937_64 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    // Lengths start at 1 because the empty text is already in the table above.
    std::uniform_int_distribution<int> length(1, 9);
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        const int size = length(random);
        for (int k = 0; k < size; ++k) text.push_back(Alphabet[pick(random)]);
        expectSameParse(text);
    }
}

TEST(Numbers, ParseReadsBackWrittenNumbers) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 5000; ++i) {
        const double value = fromBits(random());
        if (!std::isfinite(value)) continue;
        // With 30 decimals a value such as 1e-40 turns into zeros, so that text is compared only
        // with the native reading. Coming back to the very same double is asked of the shortest
        // text below.
        for (const std::string& text :
             {shortestNumber(value), shortestScientific(value), nativeFixed(value, 30)}) {
            expectSameParse(text);
        }
        EXPECT_EQ(parseNumber(shortestNumber(value)), value);
    }
}

TEST(Numbers, ParseStaysInsideTheView) {
    const std::string text = "12345e3";
    // More digits follow the view in memory, so reading beyond its end would give more than 12.
    EXPECT_EQ(parseNumber(std::string_view(text).substr(0, 2)), 12.0);
    // The digit that would complete the exponent lies just past the view and must not be used.
    EXPECT_EQ(parseNumber(std::string_view(text).substr(0, 6)), std::nullopt);  // "12345e"
    const std::string padded = "0.5nan";
    EXPECT_EQ(parseNumber(std::string_view(padded).substr(0, 3)), 0.5);
    // The view starts at "nan", and since NaN equals nothing, only the presence of a value is
    // checked.
    EXPECT_EQ(parseNumber(std::string_view(padded).substr(3)).has_value(), true);
}

}  // namespace
}  // namespace qvaro
