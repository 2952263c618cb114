// Output files on the real program: an output that is the scenario file,
// another output or standard input is a usage error that touches nothing; an
// output that is standard output is written into it after everything else; and
// a run with options through a file writes each event once as a line, then its
// final board once.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

// Standard output is not held here: it goes to a file the caller names, which a test reads itself
// when it needs it. The status stays -1 until a run has set it.
struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the program without colour, standard input from `input` and standard
// output appended to the file `output`; standard error is kept.
Outcome run(const std::vector<std::string>& args, const std::string& input,
            const std::string& output, const std::string& errPath) {
    std::vector<std::string> argv = {QVARO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome outcome;
    // The last argument asks for appending, so whatever the output file already holds stays in
    // front of the new text. A test that expects exact output has to start from a missing or fresh
    // file.
    outcome.status =
        runWithFiles(argv, environmentWith({"NO_COLOR=1"}), input, output, errPath, true);
    outcome.err = slurp(errPath);
    return outcome;
}

// The same number before and after a run shows that the file was written in place, since a new
// file renamed over it would bring its own inode. A failed stat gives 0 instead of stopping the
// test.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The comment line at the top is needed: the hard link case expects an error about losing comment
// lines. The two messages are what the lower bound on events further down is worked out from.
const std::string Lesson = "# Two messages for the class\n0 text hi\n0 image cat @1,0,2\n";

TEST(OutputFilesDialogue, AnOutputThatIsAnInputOrAnotherOutputIsAUsageErrorThatTouchesNothing) {
    const ScratchFolder folder("output-files-e2e-" + currentTestName());
    const std::string lesson = folder / "lesson.txt";
    const std::string answers = folder / "answers.txt";
    std::ofstream(lesson) << Lesson;
    std::ofstream(answers) << "text\nhi\nend\nn\n";
    // The folder has to exist for "sub/../lesson.txt" to resolve. That path, the symbolic link and
    // the hard link all reach the lesson under another spelling, so comparing names as text would
    // not find the clash.
    fs::create_directories(folder / "sub");
    fs::create_symlink(lesson, folder / "link.txt");
    fs::create_hard_link(lesson, folder / "hard.txt");
    const std::string same = folder / "same.out";
    const struct {
        std::vector<std::string> args;
        std::string input;
        // The message without its "qvaro: " prefix and help hint, which the loop adds. It quotes
        // each path as it was typed, not as it resolves.
        std::string error;
    } cases[] = {
        {{"--scenario", lesson, "--diagram", lesson},
         "/dev/null",
         "option --diagram cannot write \"" + lesson + "\": it is the scenario file being read"},
        {{"--scenario", folder / "sub/../lesson.txt", "--trace", folder / "link.txt"},
         "/dev/null",
         "option --trace cannot write \"" + (folder / "link.txt") +
             "\": it is the scenario file being read"},
        {{"-f", lesson, "-o", folder / "hard.txt"},
         "/dev/null",
         "option --save-scenario cannot write \"" + (folder / "hard.txt") +
             "\": it is the scenario file being read, and the saved scenario would lose its "
             "comment lines"},
        {{"--diagram", same, "--trace", same, "--html", same},
         "/dev/null",
         "options --diagram and --trace name the same file (\"" + same + "\" and \"" + same +
             "\")"},
        {{"--save-scenario", answers},
         answers,
         "option --save-scenario cannot write \"" + answers +
             "\": it is the program's standard input"},
        {{"--log", "/dev/stdin"},
         answers,
         "option --log cannot write \"/dev/stdin\": it is the program's standard input"},
    };
    for (const auto& c : cases) {
        const std::string out = folder / "stdout";
        // Runs append, so output left by an earlier case would otherwise be blamed on this one.
        fs::remove(out);
        const Outcome got = run(c.args, c.input, out, folder / "stderr");
        EXPECT_EQ(got.status, 2) << c.error;
        EXPECT_EQ(got.err, "qvaro: " + c.error + " (try 'qvaro --help')\n");
        EXPECT_EQ(slurp(out), "") << c.error;
        EXPECT_EQ(slurp(lesson), Lesson);
        EXPECT_EQ(slurp(answers), "text\nhi\nend\nn\n");
        // No case creates this file beforehand, so its absence shows that the clash was found
        // before any of the three outputs was opened for writing.
        EXPECT_FALSE(fs::exists(same));
    }

    // Devices may be named again and again.
    const std::string out = folder / "stdout";
    const Outcome devices = run({"-f", lesson, "--diagram", "/dev/null", "--trace", "/dev/null",
                                 "--html", "/dev/null", "--log", "/dev/null"},
                                "/dev/null", out, folder / "stderr");
    EXPECT_EQ(devices.status, 0) << devices.err;
}

// The lesson run seeded, fast and confirmed, with more arguments.
std::vector<std::string> seededRun(const std::string& lesson, std::vector<std::string> more) {
    std::vector<std::string> args = {"-f", lesson, "-s", "4", "-x", "1000", "-y"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(PipedRun, AnOutputThatIsStandardOutputIsWrittenIntoItLast) {
    const ScratchFolder folder("output-files-e2e-" + currentTestName());
    const std::string lesson = folder / "lesson.txt";
    std::ofstream(lesson) << Lesson;
    // The trace by itself, written to a file of its own, is what must come last.
    const std::string alone = folder / "alone.log";
    // The same seed and lesson are used here as in the loop below, which makes this trace a valid
    // reference for the one found at the end of the log.
    ASSERT_EQ(
        run(seededRun(lesson, {"--trace", alone}), "/dev/null", "/dev/null", folder / "stderr")
            .status,
        0);
    const std::string trace = slurp(alone);
    ASSERT_FALSE(trace.empty());
    static const std::regex stamp("Timestamp [0-9]+");
    const auto masked = [](const std::string& text) {
        return std::regex_replace(text, stamp, "Timestamp T");
    };

    // All three names lead to the same file, because the program's standard output is run.log: two
    // go through the open descriptor, the third is the plain path.
    for (const std::string& name :
         {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), folder / "run.log"}) {
        const std::string log = folder / "run.log";
        // Opening truncates the log, so each round starts with just this line. It must come before
        // the inode is taken and the program is run.
        std::ofstream(log) << "kept line\n";
        const ino_t before = inodeOf(log);
        const Outcome got =
            run(seededRun(lesson, {"--summary", "--trace", name}), "/dev/null", log, folder / "e");
        EXPECT_EQ(got.status, 0) << name << got.err;
        const std::string text = slurp(log);
        EXPECT_EQ(inodeOf(log), before) << name << ": written into, not replaced";
        EXPECT_EQ(text.rfind("kept line\n", 0), 0u) << name;
        EXPECT_NE(text.find("The visualization will start now, in order sequencer...\n"),
                  std::string::npos)
            << name;
        EXPECT_NE(text.find("Largest buffer"), std::string::npos) << name << ": the summary";
        // Guards the subtraction below, which would wrap around if the log were shorter than the
        // trace.
        ASSERT_GE(text.size(), trace.size()) << name;
        // The tail is cut by the unmasked length, so the comparison relies on the timestamps of
        // both runs having equally many digits.
        EXPECT_EQ(masked(text.substr(text.size() - trace.size())), masked(trace))
            << name << ": the trace comes last";
    }
}

TEST(PipedRun, WithOptionsEachEventIsOneLineThenTheFinalBoardOnce) {
    const ScratchFolder folder("output-files-e2e-" + currentTestName());
    const std::string lesson = folder / "lesson.txt";
    std::ofstream(lesson) << Lesson;
    const std::string out = folder / "out";
    const std::string kept = folder / "events.log";
    const std::string trace = folder / "run.trace";
    const Outcome got =
        run(seededRun(lesson, {"--loss", "0.5", "--recover", "--log", kept, "--trace", trace}),
            "/dev/null", out, folder / "e");
    ASSERT_EQ(got.status, 0) << got.err;
    const std::string text = slurp(out);
    const std::string start = "The visualization will start now, in order sequencer...\n";
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos);
    // The match begins at the newline of the empty line above the heading, so the last event line
    // keeps its own newline in the cut below.
    const std::size_t board = text.find("\n# Main\n");
    ASSERT_NE(board, std::string::npos);
    const std::string lines = text.substr(at + start.size(), board - at - start.size());
    EXPECT_EQ(lines, slurp(kept)) << "--log holds the same lines";

    static const std::regex line(
        R"((Main|Sequencer|User [1-3]) \| (INFO|SUCCESS|ERROR) \| [^\n]+\n)");
    const auto events = static_cast<std::size_t>(
        std::distance(std::sregex_iterator(lines.begin(), lines.end(), line), {}));
    // Removing every match must leave nothing, which also catches stray text before a title that
    // the unanchored pattern would skip over.
    EXPECT_EQ(std::regex_replace(lines, line, ""), "") << "nothing but event lines:\n" << lines;
    // 2 hand-overs plus 2 messages x 3 users x (copy and display) make 14. It is a lower bound, as
    // the run also has loss and recovery.
    EXPECT_GE(events, 2u + 2 * 3 * 2) << "two hand-overs, their copies and displays";

    // The lines come in the run record's order: the trace's, event for event.
    std::vector<std::string> logged;
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string whole = it->str();
        // Skips title and label: in "User 1 | INFO | hi" the separators are at 6 and 13, so the
        // text starts at 16. The length leaves out the final newline.
        const std::size_t from = whole.find(" | ", whole.find(" | ") + 3) + 3;
        logged.push_back(whole.substr(from, whole.size() - from - 1));
    }
    std::vector<std::string> traced;
    std::istringstream traceText(slurp(trace));
    std::string row;
    for (int n = 0; std::getline(traceText, row); ++n) {
        // Rows 0 and 1 are the header; from there even rows hold the host and odd rows the event,
        // so rows 3, 5, 7 and so on are kept.
        if (n >= 2 && n % 2 == 1) traced.push_back(row);  // past the header: host, then event
    }
    EXPECT_EQ(logged, traced);

    // The final board, once, a row a line, and last.
    const std::string finalBoard = text.substr(board);
    // The search starts at 1 because the board's own heading matches at 0.
    EXPECT_EQ(finalBoard.find("\n# Main\n", 1), std::string::npos) << "one board";
    EXPECT_NE(finalBoard.find("\n## Sequencer\n\n"), std::string::npos);
    EXPECT_NE(finalBoard.find("\n### User  1\n\n"), std::string::npos);
    EXPECT_EQ(finalBoard.back(), '\n');
    std::size_t boardLines = 0;
    for (const char c : finalBoard) boardLines += c == '\n';
    // Five sections (Main, Sequencer and three users) take three header rows each, so 14 events
    // would give 14 + 15 = 29 newlines. The count includes the empty line the cut begins with.
    EXPECT_EQ(boardLines, events + 3 * 5) << "every event once, and three header rows a section";
}

}  // namespace
}  // namespace qvaro::e2e
