#include "dialogue/introduction.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qvaro {
namespace {

TEST(Introduction, NineLinesOf705Bytes) {
    EXPECT_EQ(IntroductionText.size(), 705u);
    EXPECT_EQ(std::count(IntroductionText.begin(), IntroductionText.end(), '\n'), 8);
    EXPECT_NE(IntroductionText.find("choose from. \nEach"), std::string_view::npos);
    EXPECT_NE(IntroductionText.back(), '\n');
}

}  // namespace
}  // namespace qvaro
