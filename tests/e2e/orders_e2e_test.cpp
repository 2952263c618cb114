// The orders of delivery on the real program, through files as a class would
// pipe it: the comparison table of the question and its answer, a drawn seed
// that repeats the comparison, a lesson with its order and a reply saved and
// run again, and the combinations that are usage or file errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "process.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

// A file of this test process's folder, which goes when the process ends.
fs::path scratch(const std::string& name) {
    static const ScratchFolder folder("orders-e2e");
    return folder.path() / name;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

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

// The event lines a piped run with options writes, "TITLE | LABEL | TEXT".
std::vector<std::string> eventLines(const std::string& out) {
    static const std::regex line("^(Main|Sequencer|User [1-9]) \\| [A-Z]+ \\| .*$");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        if (std::regex_match(text, line)) lines.push_back(text);
    }
    return lines;
}

TEST(PipedRun, TheComparisonOfTheQuestionAndItsAnswer) {
    const Outcome got = run({"--scenario", Example, "--seed", "7", "--yes", "--compare"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    const std::string table =
        "  Order      Agree   Progress  Sender  Causal  Copies  Control   Mean   Worst\n"
        "  none       broken  complete  held    broken       5        0  1.5 s   5.0 s\n"
        "  fifo       broken  complete  held    broken       5        0  1.5 s   5.0 s\n"
        "  causal     held    complete  held    held         5        0  1.8 s   5.0 s\n"
        "  sequencer  held    complete  held    held         7        0  2.3 s   5.0 s\n"
        "  agreed     held    complete  held    held         5       10  9.2 s  11.0 s\n";
    EXPECT_NE(got.out.find(table), std::string::npos) << got.out;
    // The table takes the live board's place.
    EXPECT_TRUE(eventLines(got.out).empty());
    EXPECT_EQ(got.out.find("repeats this comparison"), std::string::npos) << "the seed was given";
}

TEST(PipedRun, ADrawnSeedIsPrintedAndRepeatsTheComparison) {
    const Outcome drawn = run({"--scenario", Example, "--yes", "--compare=none,agreed"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::smatch seed;
    ASSERT_TRUE(
        std::regex_search(drawn.out, seed, std::regex("--seed ([0-9]+) repeats this comparison")))
        << drawn.out;
    const Outcome again =
        run({"--scenario", Example, "--yes", "--compare=none,agreed", "--seed", seed[1].str()});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto tableOf = [](const std::string& out) {
        const std::size_t start = out.find("   Order ");
        const std::size_t end = out.find("--seed");
        return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    EXPECT_NE(drawn.out.find("   Order "), std::string::npos);
    // Only the seed's own line differs.
    const std::string first = tableOf(drawn.out);
    EXPECT_EQ(tableOf(again.out), first.substr(0, first.rfind('\n', first.size() - 2) + 1));
}

TEST(PipedRun, ALessonsOrderAndReplyAreSavedAndRunAgainTheSame) {
    const fs::path saved = scratch("saved.txt");
    fs::remove(saved);
    const Outcome first = run({"--scenario", Example, "--seed", "3", "--order", "causal", "--speed",
                               "50", "--yes", "--save-scenario", saved.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string file = slurp(saved);
    EXPECT_NE(file.find("\norder causal\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nre 1 1 u1+0 text Yes"), std::string::npos) << file;

    const Outcome again = run({"--scenario", saved.string(), "--speed", "20", "--yes"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("The visualization will start now, in order causal"),
              std::string::npos);
    // The same story, apart from the wall-clock timestamps.
    const auto untimed = [](std::vector<std::string> lines) {
        for (std::string& line : lines)
            line = std::regex_replace(line, std::regex("Timestamp [0-9]+"), "Timestamp T");
        return lines;
    };
    const auto lines = untimed(eventLines(first.out));
    EXPECT_EQ(untimed(eventLines(again.out)), lines);
    // User 3 holds the answer back until the question it answers.
    const auto held = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("User 3 | INFO | RECEIVED AND HELD BACK") && line.ends_with("Yes");
    });
    ASSERT_NE(held, lines.end());
    EXPECT_TRUE(std::any_of(held, lines.end(), [](const std::string& line) {
        return line.starts_with("User 3 | SUCCESS | RECEIVED AND DISPLAYED") &&
               line.ends_with("Question?");
    }));
}

TEST(PipedRun, LossesStayWithTheSequencer) {
    const fs::path lossy = scratch("lossy.txt");
    std::ofstream(lossy) << "0 text a @0,x,0\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--order", "chaos"}, "qvaro: option --order expects"},
        {{"--order", "none", "--loss", "0.1"},
         "qvaro: option --loss with option --order: expected a loss of 0 with order none"},
        {{"--compare", "--order", "fifo"}, "qvaro: option --compare runs every order it names"},
        {{"--scenario", lossy.string(), "--order", "fifo"},
         "qvaro: the lost copy (x) on line 1 of " + lossy.string() +
             " with option --order: expected no lost copy (x) with order fifo"},
        {{"--scenario", lossy.string(), "--compare"},
         "qvaro: the lost copy (x) on line 1 of " + lossy.string() +
             " with option --compare: expected no lost copy (x) in a comparison of orders"},
    };
    for (const Case& c : cases) {
        const Outcome got = run(c.args);
        EXPECT_EQ(got.status, 2) << c.err;
        EXPECT_EQ(got.out, "") << c.err;
        EXPECT_EQ(got.err.rfind(c.err, 0), 0u) << got.err;
        EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
    }
}

// A lesson's settings that cannot go together, from the table the web module's
// test reads too: a file error when every setting is the lesson's, a usage error
// naming each source when an option is involved; the same words after the place.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t bar = line.find(" | ", at);
        // Fields are not trimmed: a lesson's leading blanks are its own.
        fields.push_back(line.substr(at, bar == std::string::npos ? bar : bar - at));
        if (bar == std::string::npos) return fields;
        at = bar + 3;
    }
}

std::string unescaped(const std::string& lesson) {
    return std::regex_replace(lesson, std::regex("\\\\n"), "\n");
}

TEST(PipedRun, SettingFaultsAreTheTablesFileAndUsageErrors) {
    std::ifstream table(QVARO_SOURCE_DIR "/tests/core/scenario/setting_faults.txt");
    ASSERT_TRUE(table) << "the table of setting faults";
    const fs::path lesson = scratch("settings.txt");
    int cases = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = fieldsOf(line);
        ASSERT_EQ(f.size(), 7u) << line;
        std::ofstream(lesson, std::ios::binary) << unescaped(f[3]);
        std::vector<std::string> args = {"--scenario", lesson.string()};
        std::istringstream options(f[1]);
        for (std::string option; options >> option;) args.push_back(option);
        const std::string place = std::regex_replace(f[4], std::regex("FILE"), lesson.string());
        const std::string expected =
            f[0] == "file" ? lesson.string() + ":" + place + ": " + f[6] + "\n"
                           : "qvaro: " + place + ": " + f[6] + " (try 'qvaro --help')\n";
        const Outcome got = run(args);
        EXPECT_EQ(got.status, 2) << line;
        EXPECT_EQ(got.out, "") << line;
        EXPECT_EQ(got.err, expected) << line;
        ++cases;
    }
    EXPECT_GT(cases, 10);
}

// --compare with --html: the table on standard output as without a page, and
// one page holding every order compared, checked as every output is before
// anything is written.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(PipedRun, AComparePageHoldsEveryOrderAndLeavesTheTableAsItWas) {
    const fs::path page = scratch("compare.html");
    fs::remove(page);
    const std::vector<std::string> args = {
        "--scenario", Example, "--seed", "7", "--yes", "--compare=none,sequencer,agreed"};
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
    EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
}

// The page gets the checks of every output, before anything is written.
TEST(PipedRun, AComparePageGetsTheOutputChecksOfEveryPage) {
    const fs::path missing = scratch("no-such-folder") / "compare.html";
    const Outcome got = run(
        {"--scenario", Example, "--seed", "7", "--yes", "--compare", "--html", missing.string()});
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err.rfind("qvaro: option --html cannot write \"" + missing.string() + "\"", 0),
              0u)
        << got.err;
    const Outcome itself =
        run({"--scenario", Example, "--seed", "7", "--yes", "--compare", "--html", Example});
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.out, "");
}

}  // namespace
}  // namespace qvaro::e2e
