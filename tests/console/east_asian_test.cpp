#include "console/east_asian.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace qvaro {
namespace {

struct EastAsianCase {
    const char* name;
    EastAsianInputs inputs;
    bool expected;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const EastAsianCase& testCase, std::ostream* out) { *out << testCase.name; }

EastAsianInputs windows(unsigned codePage, std::string_view forced = {}) {
    EastAsianInputs in;
    in.forced = forced;
    in.hasCodePages = true;
    in.codePage = codePage;
    return in;
}

// Linux and macOS: no code pages; only the variable can turn the mode on.
EastAsianInputs posix(std::string_view forced = {}) {
    EastAsianInputs in;
    in.forced = forced;
    return in;
}

class DecideEastAsianModeTest : public ::testing::TestWithParam<EastAsianCase> {};

TEST_P(DecideEastAsianModeTest, Decides) {
    EXPECT_EQ(decideEastAsianMode(GetParam().inputs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecideEastAsianModeTest,
                         ::testing::Values(
                             // The variable wins over everything else.
                             EastAsianCase{"ForcedOnOverWesternPage", windows(1252, "1"), true},
                             EastAsianCase{"ForcedOffOverJapanesePage", windows(932, "0"), false},
                             EastAsianCase{"AnyOtherValueIsOff", windows(932, "yes"), false},
                             EastAsianCase{"OneWithSpaceIsOff", windows(932, "1 "), false},
                             EastAsianCase{"ForcedOnWithoutCodePages", posix("1"), true},
                             EastAsianCase{"ForcedOffWithoutCodePages", posix("true"), false},
                             // Code pages.
                             EastAsianCase{"Page932", windows(932), true},
                             EastAsianCase{"Page936", windows(936), true},
                             EastAsianCase{"Page949", windows(949), true},
                             EastAsianCase{"Page950", windows(950), true},
                             EastAsianCase{"Page51932", windows(51932), true},
                             EastAsianCase{"Page65001", windows(65001), false},
                             EastAsianCase{"Page437", windows(437), false},
                             EastAsianCase{"PageUnreadable", windows(0), false},
                             // Without code pages (and without the variable) the mode is off,
                             // whatever the locale: the locale does not say how the terminal draws
                             // characters of ambiguous width (see the e2e test with ja_JP.UTF-8).
                             EastAsianCase{"NoCodePagesNothingForced", posix(), false}),
                         [](const ::testing::TestParamInfo<EastAsianCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qvaro
