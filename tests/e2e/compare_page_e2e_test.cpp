// --compare with --html on the real program: the table on standard output as
// without a page, and one page holding every order compared, checked as every
// output is before anything is written.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "process.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

// Puts the process id in the folder's name, so test processes running at once don't share files.
// Within one process the same name gives the same path, and files stay from call to call.
fs::path scratch(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("qvaro-compare-page-e2e-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Each call reuses the same two files, so their text is copied into the result before another run
// replaces it.
Outcome run(std::vector<std::string> args) {
    args.insert(args.begin(), QVARO_BINARY);
    const fs::path out = scratch("out");
    const fs::path err = scratch("err");
    Outcome outcome;
    outcome.status = runWithFiles(args, environmentWith({"NO_COLOR=1"}), "/dev/null", out.string(),
                                  err.string());
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
}

const std::string Example = QVARO_SOURCE_DIR "/examples/question-answer.txt";

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(ComparePage, HoldsEveryOrderAndLeavesTheTableAsItWas) {
    const fs::path page = scratch("compare.html");
    // Removes any page left under this name, so the one read below comes from this run.
    fs::remove(page);
    const std::vector<std::string> args = {
        "--scenario", Example, "--seed", "7", "--yes", "--compare=none,sequencer,agreed"};
    // The reference run: same arguments and seed, only without the page.
    const Outcome plain = run(args);
    std::vector<std::string> withPage = args;
    withPage.insert(withPage.end(), {"--html", page.string()});
    const Outcome got = run(withPage);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, plain.out);
    const std::string html = slurp(page);
    EXPECT_NE(html.find("<title>Q-VARO replay: 2 messages, 3 users, orders none, sequencer, "
                        "agreed</title>"),
              std::string::npos);
    EXPECT_NE(html.find("{\"orders\":[\n{\"order\":\"none\","), std::string::npos);
    EXPECT_EQ(occurrences(html, "{\"order\":\"sequencer\","), 1u);
    EXPECT_EQ(occurrences(html, "<template id=\"qv-pictures-"), 2u);
    // "</html>\n" is 8 characters long, so its last match must start 8 before the end: nothing may
    // follow it.
    EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
}

// The page gets the checks of every output, before anything is written.
TEST(ComparePage, GetsTheOutputChecksOfEveryPage) {
    // scratch() creates only its own folder, so this subfolder is absent and the page cannot be
    // opened for writing.
    const fs::path missing = scratch("no-such-folder") / "compare.html";
    const Outcome got = run(
        {"--scenario", Example, "--seed", "7", "--yes", "--compare", "--html", missing.string()});
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(got.err.rfind("qvaro: option --html cannot write \"" + missing.string() + "\"", 0),
              0u)
        << got.err;
    // Here the page's name is the scenario being read, which a write would replace.
    const Outcome itself =
        run({"--scenario", Example, "--seed", "7", "--yes", "--compare", "--html", Example});
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.out, "");
}

}  // namespace
}  // namespace qvaro::e2e
