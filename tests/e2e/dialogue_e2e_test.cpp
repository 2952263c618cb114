// The dialogue of the real program on an 80-column pseudo-terminal.

#include <gtest/gtest.h>

#include "pty_session.h"
#include "scenario.h"

namespace qvaro::e2e {
namespace {

struct ColourCase {
    const char* name;
    std::vector<std::string> environment;
    bool sequencesWritten;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class DialogueOpening : public ::testing::TestWithParam<ColourCase> {};

// The banner centred with a margin of 15, the introduction, two empty rows
// and the first prompt; colour sequences exactly when NO_COLOR allows them.
TEST_P(DialogueOpening, BannerIntroductionAndFirstPrompt) {
    const ColourCase& c = GetParam();
    PtySession session(QVARO_BINARY, 40, 80, c.environment);
    ASSERT_TRUE(session.waitForText(TypePrompt)) << dump(session.transcript());

    std::vector<std::string> expected = expectedOpeningRows();
    expected.emplace_back();
    expected.push_back(trimRight(TypePrompt));
    const auto rows = session.transcript();
    ASSERT_GE(rows.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
        expected)
        << dump(rows);
    EXPECT_EQ(session.cursor().row, static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(session.cursor().column, static_cast<int>(TypePrompt.size()));

    const std::string& bytes = session.output();
    EXPECT_EQ(bytes.find("\x1b[94m") != std::string::npos, c.sequencesWritten);
    if (!c.sequencesWritten) {
        EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Colour, DialogueOpening,
                         ::testing::Values(ColourCase{"NoColorUnset", {}, true},
                                           ColourCase{"NoColorEmpty", {"NO_COLOR="}, true},
                                           ColourCase{"NoColorSet", {"NO_COLOR=1"}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

class DialogueDeclined : public ::testing::TestWithParam<const char*> {};

// Any answer but yes ends the program at once with status 0 and writes nothing more.
TEST_P(DialogueDeclined, ExitsWithNothingMore) {
    PtySession session(QVARO_BINARY, 40, 80, {"NO_COLOR=1"});
    ASSERT_TRUE(enterTextScenario(session, {"hello"}));
    const std::size_t promptEnd = session.output().rfind(ConfirmPrompt) + ConfirmPrompt.size();
    session.typeLine(GetParam());
    EXPECT_EQ(session.waitForExit(10s), 0);
    // Only the terminal's echo of the answer follows the prompt.
    EXPECT_EQ(session.output().substr(promptEnd), std::string(GetParam()) + "\r\n");

    // The preview of one entry: an empty row and the entry centred on its own
    // width (16 columns); then an empty row and the prompt, wrapped at 80 columns.
    const auto rows = session.transcript();
    std::size_t endRow = 0;
    ASSERT_TRUE(onlyRow(rows, trimRight(TypePrompt) + " end", endRow));
    const std::string answered = std::string(ConfirmPrompt) + GetParam();
    const std::vector<std::string> expected = {"", std::string(32, ' ') + "Type text, hello", "",
                                               answered.substr(0, 80),
                                               trimRight(answered.substr(80))};
    ASSERT_GE(rows.size(), endRow + 1 + expected.size());
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + static_cast<long>(endRow) + 1,
                                 rows.begin() + static_cast<long>(endRow + 1 + expected.size())),
        expected)
        << dump(rows);
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogueDeclined, ::testing::Values("n", "", "yess"));

}  // namespace
}  // namespace qvaro::e2e
