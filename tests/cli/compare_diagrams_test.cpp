// The pictures of a comparison: one name per order, made from the name given.

#include "cli/compare_diagrams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

TEST(CompareDiagrams, TheOrderGoesBeforeTheSvgExtensionOrAfterTheWholeName) {
    struct Case {
        const char* given;
        const char* order;
        const char* derived;
    };
    const Case cases[] = {
        {"run.svg", "fifo", "run-fifo.svg"},
        {"pics/run.SVG", "none", "pics/run-none.SVG"},
        {"run", "agreed", "run-agreed.svg"},
        {"run.svgz", "causal", "run.svgz-causal.svg"},
        // The extension is the last name's: a folder's does not count, nor a bare ".svg".
        {"old.svg/run", "sequencer", "old.svg/run-sequencer.svg"},
        {"pics/.svg", "none", "pics/.svg-none.svg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(derivedDiagramName(c.given, c.order), c.derived) << c.given;
}

TEST(CompareDiagrams, EachPictureIsAnOutputOfItsOwnNamedAfterTheGivenName) {
    const auto parsed = parseOptions(std::vector<std::string_view>{
        "--compare=none,agreed", "--diagram", "d.svg", "--save-scenario", "run.txt"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const std::vector<NamedOutput> outputs = namedOutputs(std::get<Options>(parsed));
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].path, "run.txt");
    EXPECT_EQ(outputs[0].derivedFrom, "");
    EXPECT_EQ(outputs[1].path, "d-none.svg");
    EXPECT_EQ(outputs[2].path, "d-agreed.svg");
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(outputs[k].option, "--diagram");
        EXPECT_EQ(outputs[k].derivedFrom, "d.svg");
    }
    // Without --compare the name is the file.
    const auto single = parseOptions(std::vector<std::string_view>{"--diagram", "d.svg"});
    EXPECT_EQ(namedOutputs(std::get<Options>(single)).front().path, "d.svg");
}

}  // namespace
}  // namespace qvaro
