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

EastAsianInputs posix(std::string_view lcAll, std::string_view lcCtype, std::string_view lang,
                      std::string_view forced = {}) {
    EastAsianInputs in;
    in.forced = forced;
    in.lcAll = lcAll;
    in.lcCtype = lcCtype;
    in.lang = lang;
    return in;
}

class DecideEastAsianModeTest : public ::testing::TestWithParam<EastAsianCase> {};

TEST_P(DecideEastAsianModeTest, Decides) {
    EXPECT_EQ(decideEastAsianMode(GetParam().inputs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DecideEastAsianModeTest,
    ::testing::Values(
        // The variable wins over everything else.
        EastAsianCase{"ForcedOnOverWesternPage", windows(1252, "1"), true},
        EastAsianCase{"ForcedOffOverJapanesePage", windows(932, "0"), false},
        EastAsianCase{"AnyOtherValueIsOff", windows(932, "yes"), false},
        EastAsianCase{"OneWithSpaceIsOff", windows(932, "1 "), false},
        EastAsianCase{"ForcedOnOverPosixLocale", posix("", "", "en_US.UTF-8", "1"), true},
        EastAsianCase{"ForcedOffOverCjkLocale", posix("ja_JP.UTF-8", "", "", "true"), false},
        // Code pages.
        EastAsianCase{"Page932", windows(932), true}, EastAsianCase{"Page936", windows(936), true},
        EastAsianCase{"Page949", windows(949), true}, EastAsianCase{"Page950", windows(950), true},
        EastAsianCase{"Page51932", windows(51932), true},
        EastAsianCase{"Page65001", windows(65001), false},
        EastAsianCase{"Page437", windows(437), false},
        EastAsianCase{"PageUnreadable", windows(0), false},
        // With code pages the locale variables are not looked at.
        EastAsianCase{"PageBeatsLocale",
                      [] {
                          EastAsianInputs in = windows(1252);
                          in.lang = "ja_JP.UTF-8";
                          return in;
                      }(),
                      false},
        // Without code pages the first non-empty locale variable decides.
        EastAsianCase{"Japanese", posix("", "", "ja_JP.UTF-8"), true},
        EastAsianCase{"Chinese", posix("", "zh_CN.GB18030", ""), true},
        EastAsianCase{"Korean", posix("ko_KR.EUC-KR", "", ""), true},
        EastAsianCase{"LanguageOnly", posix("", "", "zh"), true},
        EastAsianCase{"WithModifier", posix("", "", "ja@cjkv"), true},
        EastAsianCase{"LcAllBeforeLang", posix("C", "", "ja_JP.UTF-8"), false},
        EastAsianCase{"LcCtypeBeforeLang", posix("", "en_GB.UTF-8", "ko_KR.UTF-8"), false},
        EastAsianCase{"LcAllBeforeLcCtype", posix("zh_TW.Big5", "en_US.UTF-8", ""), true},
        EastAsianCase{"Western", posix("", "", "de_DE.UTF-8"), false},
        EastAsianCase{"LanguageMustMatchWhole", posix("", "", "jam_JM"), false},
        EastAsianCase{"NothingSet", posix("", "", ""), false}),
    [](const ::testing::TestParamInfo<EastAsianCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace qvaro
