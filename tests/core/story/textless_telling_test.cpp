// A story told without board text (as a search judging runs tells it) is the
// same story: every event, field for field, in the same order; only the text
// of the commonest lines is left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_plan.h"
#include "core/scenario/order_name.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

TEST(TextlessTelling, ChangesNoEventInAnyExampleUnderAnyOrder) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t told = 0;
    std::size_t textless = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (const OrderName order : AllOrders) {
            RunSettings given;
            given.order = order;
            given.sourceOf("order").from = SettingSource::From::Given;
            // Losses, crashes and resends each draw differently under other seeds.
            for (std::uint64_t seed = 1; seed <= 4; ++seed) {
                const auto prepared = prepareLesson(text, given, seed);
                if (!std::holds_alternative<PreparedLesson>(prepared)) continue;
                SCOPED_TRACE(entry.path().filename().string() + " under " +
                             std::string(orderNameText(order)) + ", seed " + std::to_string(seed));
                SearchLesson lesson = std::get<PreparedLesson>(prepared).story;
                lesson.plan.seed = seed;
                StoryPlan plain = lesson.plan;
                plain.boardText = false;
                const std::vector<RunEvent> withText = computeStory(lesson.messages, lesson.plan);
                const std::vector<RunEvent> without = computeStory(lesson.messages, plain);
                ASSERT_EQ(withText.size(), without.size());
                for (std::size_t i = 0; i < withText.size(); ++i) {
                    EXPECT_FALSE(withText[i].text.empty()) << "event " << i;
                    RunEvent bare = withText[i];
                    bare.text = without[i].text;
                    EXPECT_EQ(bare, without[i]) << "event " << i << ": " << withText[i].text;
                    if (without[i].text.empty()) ++textless;
                }
                ++told;
            }
        }
    }
    EXPECT_GE(told, 100u);
    // Most lines are the common ones, which carry no text when it is left out.
    EXPECT_GT(textless, 0u);
}

}  // namespace
}  // namespace qvaro
