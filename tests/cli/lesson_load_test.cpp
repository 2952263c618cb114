/*
 * Loads a lesson from a path that does not exist and checks the refusal text.
 */
#include "cli/lesson_load.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace qvaro {
namespace {

Options optionsOf(std::vector<std::string_view> args) {
    auto parsed = parseOptions(args);
    // gtest evaluates the message only on failure, when the variant does hold a UsageError.
    EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    return std::get<Options>(parsed);
}

TEST(LoadLesson, AnUnreadableFileIsRefusedWithItsReason) {
    Options options = optionsOf({"--scenario", "/no/such/dir/lesson.txt"});
    const auto loaded = loadLesson(options);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    const std::string& line = std::get<std::string>(loaded);
    // Nothing was read, so the position is 1:1; the reason in brackets is left unchecked.
    EXPECT_EQ(line.rfind("/no/such/dir/lesson.txt:1:1: expected a readable scenario file (", 0), 0u)
        << line;
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace qvaro
