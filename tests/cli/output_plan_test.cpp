// Where outputs may go, checked on a made-up file system: the scenario file,
// another output and standard input are refused, standard output is written into.

#include "cli/output_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/recording_terminal.h"

namespace qvaro {
namespace {

// The first number of the id is fixed, so the index alone tells files apart: two paths that both
// map to file(7) are one file under two names.
FileFacts file(std::uint64_t index, FileKind kind = FileKind::Regular) {
    return FileFacts{kind, FileId{1, index}, {}, false};
}

// A file that does not exist yet has no id of its own, so it is known by its folder's id and its
// name. missing(40, "new.svg") set for two paths is one file; with folder 41 it is another.
FileFacts missing(std::uint64_t folder, std::string name) {
    return FileFacts{FileKind::Missing, FileId{1, folder}, std::move(name), false};
}

// Paths to facts as the test sets them; an unknown path is a new file in folder 900.
class MadeUpFiles final : public FileFinder {
public:
    std::map<std::string, FileFacts> paths;
    // The indexes 500 and 501 are kept apart from the small ones used for named files, so a
    // standard stream matches a path only where a test sets it up so.
    FileFacts input = file(500, FileKind::Device);
    FileFacts output = file(501, FileKind::Pipe);

    FileFacts ofPath(const std::string& path) override {
        const auto found = paths.find(path);
        // The whole path serves as the name, so two different unknown paths are two files, while
        // the same path given twice is one.
        return found != paths.end() ? found->second : missing(900, path);
    }
    FileFacts ofStandardInput() override { return input; }
    FileFacts ofStandardOutput() override { return output; }
};

// One row of the table below: the outputs asked for, the scenario file if there is one, and the
// exact refusal. The text in what also becomes the test's name, so it must stay unique once its
// punctuation is replaced.
struct PlanCase {
    const char* what;
    // Each entry holds the option and the path to write. A third text, used for the pictures of a
    // comparison, is the name that the picture names were made from.
    std::vector<NamedOutput> outputs;
    std::optional<std::string> scenario;
    std::string error;  // empty: allowed
};

class OutputPlanCases : public testing::TestWithParam<PlanCase> {
protected:
    // lesson.txt and its other spellings; a device; a terminal that is both
    // standard streams in some cases.
    static MadeUpFiles files() {
        MadeUpFiles made;
        // Index 7 stands under four spellings, so the cases reach the scenario file by its name, a
        // relative path, a symbolic link and a hard link.
        made.paths["lesson.txt"] = file(7);
        made.paths["./lesson.txt"] = file(7);
        made.paths["link-to-lesson"] = file(7);
        made.paths["hard-link"] = file(7);
        made.paths["run.svg"] = file(8);
        made.paths["/dev/null"] = file(3, FileKind::Device);
        made.paths["new.svg"] = missing(40, "new.svg");
        made.paths["sub/../new.svg"] = missing(40, "new.svg");
        made.paths["other/new.svg"] = missing(41, "new.svg");
        made.paths["answers.txt"] = file(9);
        // Shares index 9 with answers.txt. The test body makes that file the standard input, so
        // both paths must be refused for the same reason.
        made.paths["/dev/stdin"] = file(9);
        // Facts left at their defaults, for a path about which nothing could be found out. Two of
        // these must not count as the same file, even under one path.
        made.paths["unknown"] = FileFacts{};
        // The same id and kind as the default standard output.
        made.paths["/dev/stdout"] = file(501, FileKind::Pipe);
        return made;
    }
};

TEST_P(OutputPlanCases, AllowedOrRefusedWithOneLine) {
    MadeUpFiles made = files();
    made.input = file(9);  // standard input is answers.txt
    const PlanCase& c = GetParam();
    const auto plan = planOutputs(c.outputs, c.scenario, made);
    if (c.error.empty()) {
        // The streamed message is evaluated only if the check fails, so std::get is not reached
        // for a plan that is allowed.
        EXPECT_TRUE(std::holds_alternative<OutputPlan>(plan)) << std::get<UsageError>(plan).message;
    } else {
        // Ends the test on a wrong alternative, because std::get on the next line would throw.
        ASSERT_TRUE(std::holds_alternative<UsageError>(plan)) << c.what;
        EXPECT_EQ(std::get<UsageError>(plan).message, c.error);
    }
}

// The cases fix which refusal is reported as well as whether there is one. With three outputs on
// run.svg only the first pair, --diagram and --trace, is named. /dev/stdout-none.svg is an unknown
// path and so would be a new file, yet it is refused because the name it was made from,
// /dev/stdout, is a pipe. With "lesson" as that name nothing is wrong with the name itself, and
// the picture's own path is then found to be file 7, the scenario.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPlanCases,
    testing::Values(
        PlanCase{
            "the scenario file under its own name",
            {{"--diagram", "lesson.txt"}},
            "lesson.txt",
            "option --diagram cannot write \"lesson.txt\": it is the scenario file being read"},
        PlanCase{"the scenario file through a link",
                 {{"--html", "link-to-lesson"}},
                 "./lesson.txt",
                 "option --html cannot write \"link-to-lesson\": it is the scenario file being "
                 "read"},
        PlanCase{"saving over the scenario file",
                 {{"--save-scenario", "hard-link"}},
                 "lesson.txt",
                 "option --save-scenario cannot write \"hard-link\": it is the scenario file "
                 "being read, and the saved scenario would lose its comment lines"},
        PlanCase{"three outputs, one file",
                 {{"--diagram", "run.svg"}, {"--trace", "run.svg"}, {"--html", "run.svg"}},
                 std::nullopt,
                 "options --diagram and --trace name the same file (\"run.svg\" and \"run.svg\")"},
        PlanCase{"one new file spelt two ways",
                 {{"--trace", "new.svg"}, {"--log", "sub/../new.svg"}},
                 std::nullopt,
                 "options --trace and --log name the same file (\"new.svg\" and "
                 "\"sub/../new.svg\")"},
        PlanCase{"new files of one name in two folders",
                 {{"--trace", "new.svg"}, {"--html", "other/new.svg"}},
                 "lesson.txt",
                 ""},
        PlanCase{"a device named again and again",
                 {{"--diagram", "/dev/null"}, {"--trace", "/dev/null"}, {"--html", "/dev/null"}},
                 "lesson.txt",
                 ""},
        PlanCase{"standard input",
                 {{"--diagram", "run.svg"}, {"--save-scenario", "answers.txt"}},
                 std::nullopt,
                 "option --save-scenario cannot write \"answers.txt\": it is the program's "
                 "standard input"},
        PlanCase{"standard input by its device name",
                 {{"--trace", "/dev/stdin"}},
                 std::nullopt,
                 "option --trace cannot write \"/dev/stdin\": it is the program's standard input"},
        PlanCase{"pictures of a comparison named after standard output",
                 {{"--diagram", "/dev/stdout-none.svg", "/dev/stdout"},
                  {"--diagram", "/dev/stdout-fifo.svg", "/dev/stdout"}},
                 std::nullopt,
                 "option --diagram with --compare names one file per order after "
                 "\"/dev/stdout\", which is no file's name (a device, a pipe or standard output)"},
        PlanCase{"pictures of a comparison named after a device",
                 {{"--diagram", "/dev/null-none.svg", "/dev/null"}},
                 std::nullopt,
                 "option --diagram with --compare names one file per order after \"/dev/null\", "
                 "which is no file's name (a device, a pipe or standard output)"},
        PlanCase{
            "a picture of a comparison that is the scenario file",
            {{"--diagram", "lesson.txt", "lesson"}},
            "./lesson.txt",
            "option --diagram cannot write \"lesson.txt\": it is the scenario file being read"},
        PlanCase{"what cannot be told is never the same",
                 {{"--trace", "unknown"}, {"--html", "unknown"}},
                 "unknown",
                 ""}),
    [](const testing::TestParamInfo<PlanCase>& param) {
        std::string name = param.param.what;
        for (char& c : name) {
            // GoogleTest takes only letters, digits and underscores in these names: "three
            // outputs, one file" becomes "three_outputs__one_file". The cast matters because
            // isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(OutputPlan, StandardOutputIsWrittenIntoOnceAndNotTwice) {
    MadeUpFiles made;
    // Both paths carry the facts of standard output itself, so they are recognised by identity and
    // not by how they are spelt.
    made.paths["/dev/stdout"] = made.output;
    made.paths["run.log"] = made.output;  // standard output was redirected to it
    made.paths["run.svg"] = file(8);

    const auto plan =
        planOutputs({{"--diagram", "run.svg"}, {"--trace", "/dev/stdout"}}, std::nullopt, made);
    ASSERT_TRUE(std::holds_alternative<OutputPlan>(plan));
    // Only the path that is standard output is listed; run.svg is an ordinary file and stays out.
    EXPECT_EQ(std::get<OutputPlan>(plan).intoStandardOutput,
              std::vector<std::string>{"/dev/stdout"});

    const auto twice =
        planOutputs({{"--trace", "/dev/stdout"}, {"--html", "run.log"}}, std::nullopt, made);
    ASSERT_TRUE(std::holds_alternative<UsageError>(twice));
    EXPECT_EQ(std::get<UsageError>(twice).message,
              "options --trace and --html name the same file (\"/dev/stdout\" and \"run.log\")");
}

TEST(OutputPlan, ATerminalMayBeWrittenIntoOnceButNotNamedTwice) {
    MadeUpFiles made;
    made.output = file(600, FileKind::Device);
    made.output.terminal = true;
    // Standard input and output are the same terminal, as in an interactive shell. Writing to it
    // is still allowed, unlike writing to a regular file that is being read as standard input.
    made.input = made.output;
    // The terminal flag is set on the standard streams only; this path is tied to them by index
    // 600.
    made.paths["/dev/tty"] = file(600, FileKind::Device);
    made.paths["/dev/null"] = file(3, FileKind::Device);

    const auto once = planOutputs({{"--trace", "/dev/tty"}}, std::nullopt, made);
    ASSERT_TRUE(std::holds_alternative<OutputPlan>(once));
    EXPECT_EQ(std::get<OutputPlan>(once).intoStandardOutput, std::vector<std::string>{"/dev/tty"});
    // Two outputs on the terminal would both end up on standard output, so the second is refused,
    // although a device such as /dev/null may be repeated.
    EXPECT_TRUE(std::holds_alternative<UsageError>(
        planOutputs({{"--trace", "/dev/tty"}, {"--html", "/dev/tty"}}, std::nullopt, made)));

    // Standard output to /dev/null: naming it twice loses nothing.
    made.output = file(3, FileKind::Device);
    EXPECT_TRUE(std::holds_alternative<OutputPlan>(
        planOutputs({{"--trace", "/dev/null"}, {"--html", "/dev/null"}}, std::nullopt, made)));
}

TEST(OutputWriter, KeepsWhatGoesToStandardOutputForTheEndInItsOrder) {
    // The plan lists the paths that lead to standard output. Text written to them is held in
    // memory until writeKept, so the board, printed directly, comes first.
    OutputWriter writer(OutputPlan{{"/dev/stdout", "/proc/self/fd/1"}});
    EXPECT_EQ(writer.write("/dev/stdout", "trace\n"), std::nullopt);
    EXPECT_EQ(writer.write("/proc/self/fd/1", "page\n"), std::nullopt);
    RecordingTerminal out;  // a pipe
    out.write("board\n");
    writer.writeKept(out);
    // The second call must add nothing: the kept text goes out once. The two texts follow in the
    // order of the write calls.
    writer.writeKept(out);
    EXPECT_EQ(out.bytes, "board\ntrace\npage\n");
}

}  // namespace
}  // namespace qvaro
