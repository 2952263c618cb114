// Board lines and sentences as patterns and values: whatever the text, filling
// the pattern with its values gives it back, and a pattern is kept once.
#include "core/record/pattern_table.h"

#include <gtest/gtest.h>

#include <string>

namespace qvaro {
namespace {

TEST(PatternTable, BoardLinesKeepTheirDigitsAndBraces) {
    struct Case {
        const char* line;
        const char* written;  // the entry, then the table
    };
    const Case cases[] = {
        // Runs of digits are values; one with a leading zero stays a string.
        {"SENT MESSAGE TO USER 2, at 10.05 s, Seq 12, Type text, m4",
         R"([0,2,10,"05",12,4] ["SENT MESSAGE TO USER {}, at {}.{} s, Seq {}, Type text, m{}"])"},
        // A line that holds braces stands whole.
        {"Type text, {}x", R"("Type text, {}x" [])"},
        {"no digits", R"([0] ["no digits"])"},
        {"", R"([0] [""])"},
    };
    for (const Case& c : cases) {
        PatternTable table;
        std::string out;
        table.appendLine(out, c.line);
        EXPECT_EQ(out + " " + table.json().substr(0, 1) + table.json().substr(2), c.written)
            << c.line;
    }
}

TEST(PatternTable, KeepsEachPatternOnce) {
    PatternTable table;
    std::string out;
    table.appendLine(out, "at 1.5 s");
    out += ',';
    table.appendLine(out, "at 2.5 s");
    out += ',';
    table.append(out, "User {} holds \u201C{}\u201D", {"3", "a\"b"});
    EXPECT_EQ(out, R"([0,1,5],[0,2,5],[1,3,"a\"b"])");
    EXPECT_EQ(table.json(), "[\n\"at {}.{} s\",\n\"User {} holds \u201C{}\u201D\"]");
}

}  // namespace
}  // namespace qvaro
