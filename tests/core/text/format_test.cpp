/*
 * Compares the text formatText builds from a pattern and its arguments, and the text naturalNumber
 * gives a double, with expected strings written out in full.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qvaro {
namespace {

TEST(FormatText, Placeholders) {
    EXPECT_EQ(formatText("Type %s, %s", {"text", "Hello"}), "Type text, Hello");
    // The middle argument is 2^64 - 1, beyond the signed 64-bit range, so storing it in a signed
    // type would change the text.
    EXPECT_EQ(formatText("%d|%v|%d", {-3, std::uint64_t{18446744073709551615u}, 7}),
              "-3|18446744073709551615|7");
    EXPECT_EQ(formatText("100%% %s", {"sure"}), "100% sure");
    EXPECT_EQ(formatText("%s and %s", {"one"}), "one and %s");
    EXPECT_EQ(formatText("trailing %", {}), "trailing %");
    EXPECT_EQ(formatText("%x %s", {"kept"}), "%x kept");
    // An argument holding a placeholder is inserted unchanged, never read as a format.
    EXPECT_EQ(formatText("%s %s", {"%s%d", "b"}), "%s%d b");
}

TEST(NaturalNumber, PlainBelowOneMillionExponentFromIt) {
    EXPECT_EQ(naturalNumber(0.0), "0");
    EXPECT_EQ(naturalNumber(3.0), "3");
    EXPECT_EQ(naturalNumber(-3.0), "-3");
    EXPECT_EQ(naturalNumber(999999.0), "999999");
    EXPECT_EQ(naturalNumber(1e6), "1e+06");
    EXPECT_EQ(naturalNumber(1.5e6), "1.5e+06");
    // Seven significant digits must survive; six, the usual default of %g, would give 1.23457e+06.
    EXPECT_EQ(naturalNumber(1234567.0), "1.234567e+06");
    EXPECT_EQ(naturalNumber(-2e6), "-2e+06");
    EXPECT_EQ(naturalNumber(9.2233720368e9), "9.2233720368e+09");
    EXPECT_EQ(naturalNumber(0.5), "0.5");
}

}  // namespace
}  // namespace qvaro
