// The search on the real program: the answer and the run found as a lesson,
// which told again gives the same verdict; "never" with its exit status; the
// usage errors before any output; and Ctrl+C on a long search.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "pty_session.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path scratch(const std::string& name) {
    static const ScratchFolder folder("find-e2e");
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

const std::string QuestionAnswer = QVARO_SOURCE_DIR "/examples/question-answer.txt";

const std::string SenderOrder = QVARO_SOURCE_DIR "/examples/sender-order.txt";

// The words a row of --compare --find gives for what --order O --find says.
std::string cellFor(const Outcome& found) {
    if (found.out.rfind("Never under ", 0) == 0) return "never";
    if (found.out.find(": the lesson's own draw breaks ") != std::string::npos)
        return "breaks with no change";
    const std::size_t with = found.out.find(" with ");
    const std::size_t changes = found.out.find(" change", with);
    if (found.out.rfind("Found under ", 0) != 0 || changes == std::string::npos) return "?";
    const std::string count = found.out.substr(with + 6, changes - with - 6);
    return "breaks with " + count + (count == "1" ? " change" : " changes");
}

// The run found is printed as a lesson and saved; told again, it breaks the
// property with the same words.
TEST(FindRunOnTerminal, TheRunFoundToldAgainGivesTheSameVerdict) {
    const std::string saved = scratch("found.txt").string();
    const Outcome found = run({"--scenario", QuestionAnswer, "--order", "fifo", "--seed", "7",
                               "--find", "causal", "--save-scenario", saved});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err, "");
    ASSERT_EQ(found.out.rfind("Found under fifo: ", 0), 0U) << found.out;
    const std::size_t paragraphEnd = found.out.find("\n\n");
    ASSERT_NE(paragraphEnd, std::string::npos);
    EXPECT_EQ(found.out.substr(paragraphEnd + 2), slurp(saved));
    const std::size_t sentence = found.out.find("Causal order broken: ");
    ASSERT_LT(sentence, paragraphEnd);
    const std::string verdict =
        found.out.substr(sentence, found.out.find(" Searched ", sentence) - sentence);

    const Outcome retold = run({"--scenario", saved, "--yes", "--speed", "100", "--summary"});
    EXPECT_EQ(retold.status, 0);
    EXPECT_NE(retold.out.find(verdict), std::string::npos) << verdict << "\n" << retold.out;
}

TEST(FindRunOnTerminal, NoneOverTheWholeSpaceIsStatusOne) {
    const Outcome none = run({"--scenario", QuestionAnswer, "--order", "agreed", "--seed", "7",
                              "--find", "agreement", "--summary"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.out.rfind("Never under agreed: no choice of the lesson's 5 knobs breaks "
                             "agreement: 3,125 runs, the whole space, in ",
                             0),
              0U)
        << none.out;
    EXPECT_EQ(none.out.find('\n'), none.out.size() - 1) << none.out;
}

// Usage errors go to standard error before any output, with status 2.
TEST(FindRunOnTerminal, UsageErrorsComeFirstWithStatusTwo) {
    const std::vector<std::string> cases[] = {
        {"--find", "agreement"},
        {"--scenario", QuestionAnswer, "--find", "fairness"},
        {"--scenario", QuestionAnswer, "--find-losses"},
        {"--scenario", QuestionAnswer, "--find", "progress", "--find-losses", "--order", "causal"},
        {"--scenario", QuestionAnswer, "--find", "all"},
        {"--compare", "--find", "all"},
    };
    for (const auto& args : cases) {
        const Outcome refused = run(args);
        EXPECT_EQ(refused.status, 2) << args.back();
        EXPECT_EQ(refused.out, "") << args.back();
        EXPECT_EQ(refused.err.rfind("qvaro: option --find", 0), 0U) << refused.err;
    }
}

// A long search shows its progress on a terminal; Ctrl+C stops it, and the
// answer says how far it went.
TEST(FindRunOnTerminal, CtrlCStopsALongSearchAndSaysWhatItCovered) {
    PtySession session({QVARO_BINARY, "--scenario", QVARO_SOURCE_DIR "/examples/group-chat.txt",
                        "--order", "agreed", "--seed", "1", "--find", "agreement"},
                       30, 120);
    ASSERT_TRUE(session.waitUntil([&] { return session.occurrences("Searching: ") > 0; }, 20s));
    session.typeLine("\x03");
    EXPECT_EQ(session.waitForExit(20s), 1);
    EXPECT_GT(session.occurrences("None found under agreed: no run breaks agreement in "), 0);
    EXPECT_GT(session.occurrences(" of 1,953,125 runs (9 knobs) in "), 0);
    EXPECT_GT(session.occurrences("the search was stopped before the end."), 0);
}

// Beside the table of this draw, unchanged, each order's row says what that
// order's own search says.
TEST(CompareFindRunOnTerminal, EachRowAnswersAsTheOrdersOwnSearch) {
    const Outcome table = run({"--scenario", SenderOrder, "--seed", "7", "--yes", "--compare"});
    const Outcome laws =
        run({"--scenario", SenderOrder, "--seed", "7", "--yes", "--compare", "--find", "sender"});
    EXPECT_EQ(laws.status, 0);
    EXPECT_EQ(laws.err, "");
    ASSERT_EQ(laws.out.rfind(table.out, 0), 0U) << laws.out;
    for (const std::string order : {"none", "fifo", "causal", "sequencer", "agreed"}) {
        SCOPED_TRACE(order);
        const Outcome found =
            run({"--scenario", SenderOrder, "--seed", "7", "--order", order, "--find", "sender"});
        const std::string cell = cellFor(found);
        // The rows are centred: the order's name is the first word of its line.
        std::string line;
        for (std::size_t start = table.out.size(); start < laws.out.size();) {
            const std::size_t end = laws.out.find('\n', start);
            const std::size_t first = laws.out.find_first_not_of(' ', start);
            if (end == std::string::npos) break;
            if (laws.out.compare(first, order.size() + 1, order + " ") == 0)
                line = laws.out.substr(first, end - first);
            start = end + 1;
        }
        ASSERT_FALSE(line.empty()) << laws.out;
        EXPECT_EQ(line.size() - cell.size(), line.rfind(cell)) << line << " / " << found.out;
        EXPECT_EQ(found.status, cell == "never" ? 1 : 0);
    }
}

// Ctrl+C stops the searches of a comparison: the search it stops says how far
// it went, the rest are not searched, and the table is still printed.
TEST(CompareFindRunOnTerminal, CtrlCStopsTheSearchesAndTheTableSaysSo) {
    PtySession session({QVARO_BINARY, "--scenario", QVARO_SOURCE_DIR "/examples/group-chat.txt",
                        "--seed", "1", "--yes", "--compare", "--find", "all"},
                       30, 120);
    ASSERT_TRUE(session.waitUntil([&] { return session.occurrences("Searching ") > 0; }, 20s));
    session.typeLine("\x03");
    EXPECT_EQ(session.waitForExit(20s), 0);
    EXPECT_GT(session.occurrences("Can any timing break it?"), 0);
    EXPECT_GT(session.occurrences("not searched"), 0);
}

// The searches each example's comment shows, as a reader types them from the
// project's folder, and what each finds. A search in a comment that this table
// does not know fails the test: every claim a lesson makes is checked.
TEST(ExampleSearchesRunOnTerminal, EachExampleSaysWhatItsSearchesFind) {
    const std::map<std::string, std::string> answers{
        {"crash-agreed.txt --order agreed --find progress", "breaks with no change"},
        {"crash-agreed.txt --order causal --find agreement", "breaks with no change"},
        {"group-chat.txt --order causal --find agreement", "breaks with no change"},
        {"group-chat.txt --order fifo --find causal", "breaks with 2 changes"},
        {"lost-copy.txt --find progress", "breaks with no change"},
        {"overtaken-video.txt --order none --find sender", "breaks with no change"},
        {"question-answer.txt --order causal --find agreement", "never"},
        // 78,125 runs: the slowest claim, a few seconds.
        {"question-answer.txt --find agreement", "never"},
        {"sender-order.txt --order fifo --find sender", "never"},
        {"sender-order.txt --find sender", "breaks with no change"},
        {"sequencer-crash.txt --find progress", "breaks with no change"},
        {"standby-down-user.txt --find agreement", "breaks with no change"},
        {"standby-takeover.txt --standby careless --find agreement", "breaks with no change"},
        {"user-crash.txt --find progress", "breaks with no change"},
    };
    const std::string shown = "#   qvaro --scenario examples/";
    std::set<std::string> examples;
    std::set<std::string> checked;
    for (const auto& entry : fs::directory_iterator(QVARO_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".txt") continue;
        examples.insert(entry.path().filename().string());
        std::istringstream lines(slurp(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(shown, 0) != 0 || line.find(" --find ") == std::string::npos) continue;
            const std::string search = line.substr(shown.size());
            SCOPED_TRACE(search);
            const auto answer = answers.find(search);
            ASSERT_NE(answer, answers.end()) << "a search no test checks";
            std::vector<std::string> args;
            std::istringstream words(search);
            for (std::string word; words >> word;) args.push_back(word);
            args[0] = QVARO_SOURCE_DIR "/examples/" + args[0];
            args.insert(args.begin(), "--scenario");
            const Outcome found = run(args);
            EXPECT_EQ(cellFor(found), answer->second) << found.out;
            checked.insert(search.substr(0, search.find(' ')));
        }
    }
    // Every example makes its argument with a search.
    EXPECT_EQ(checked, examples);
}

}  // namespace
}  // namespace qvaro::e2e
