#include "console/grapheme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvaro {
namespace {

// Every line of the Unicode conformance file: code points with ÷ (break) or ×
// (no break) between them; the cluster starts must be exactly the ÷ positions.
TEST(GraphemeBreakConformance, EveryCaseOfTheUnicodeTestFile) {
    const std::filesystem::path file =
        std::filesystem::path(QVARO_UNICODE_DIR) / "GraphemeBreakTest-12.0.0.txt";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "Unicode test data not found: " << file.string()
                     << " (the unicode directory beside the project is absent)";
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << file.string();

    const std::string breakMark = "\xC3\xB7";    // ÷
    const std::string noBreakMark = "\xC3\x97";  // ×
    int cases = 0;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::u32string codePoints;
        std::vector<std::size_t> expected;
        bool breakBefore = false;
        for (std::string field; fields >> field;) {
            if (field == breakMark) {
                breakBefore = true;
            } else if (field == noBreakMark) {
                breakBefore = false;
            } else {
                if (breakBefore) expected.push_back(codePoints.size());
                codePoints.push_back(static_cast<char32_t>(std::stoul(field, nullptr, 16)));
            }
        }
        if (codePoints.empty()) continue;
        ++cases;
        EXPECT_EQ(graphemeBoundaries(codePoints), expected)
            << "line " << lineNumber << ": " << line;
    }
    // The 12.0 file holds 602 cases; fewer means the file was not read as expected.
    EXPECT_EQ(cases, 602);
}

TEST(GraphemeBoundaries, EmptyTextHasNoClusters) { EXPECT_TRUE(graphemeBoundaries(U"").empty()); }

}  // namespace
}  // namespace qvaro
