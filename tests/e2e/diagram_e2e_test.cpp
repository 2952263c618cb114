// The diagram of real runs as a slide shows it: the example scenario, the recovered
// lost copy and thirty messages with pauses of 0 to 1.5 s fit 1,920 pixels, and no
// text of them leaves the picture or overlaps another.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "../core/record/svg_tools.h"
#include "process.h"
#include "scratch.h"

namespace qvaro::e2e {
namespace {

namespace fs = std::filesystem;

const std::string Examples = QVARO_SOURCE_DIR "/examples/";

// Thirty messages, pauses of 0 to 1.5 s and all three types; `longest` gives every
// pause 1.5 s and the last message a video with the longest delay, the longest run
// such a scenario makes (57.5 s).
std::string thirtyMessages(bool longest) {
    static const char* const pauses[] = {"0",   "0.9", "0",   "0.6", "0.1", "1.2", "0.4", "1.4",
                                         "0.7", "0.2", "1.2", "1.1", "0.2", "0",   "0.8", "0.3",
                                         "0.8", "0.3", "1.5", "0.4", "0.9", "0.2", "0.7", "1",
                                         "0",   "0.9", "0.5", "1",   "1.4", "1"};
    static const char* const types[] = {
        "video", "video", "video", "image", "image", "video", "text",  "text",  "text",  "text",
        "video", "video", "image", "text",  "image", "video", "video", "video", "image", "image",
        "image", "text",  "video", "text",  "image", "text",  "image", "video", "video", "video"};
    std::string text;
    for (int k = 0; k < 30; ++k) {
        const std::string pause = k == 0 ? "0" : longest ? "1.5" : pauses[k];
        text += pause + " " + types[k] + " w" + std::to_string(k + 1);
        if (longest && k == 29) text += " @4,4,4";
        text += "\n";
    }
    return text;
}

class DiagramRunOnTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/xmllint", "/usr/bin/rsvg-convert", "/usr/bin/python3"}) {
            if (!testing::toolPresent(tool)) GTEST_SKIP() << tool << " missing";
        }
        std::ofstream(folder_.path() / "texts.py") << testing::SvgTextCheckScript;
    }

    // The diagram of a seeded run of `scenario` with the extra options; its width.
    long diagramWidth(const std::string& name, const std::string& scenario,
                      std::vector<std::string> extra) {
        const std::string svg = folder_ / (name + ".svg");
        std::vector<std::string> argv{QVARO_BINARY, "--scenario", scenario, "--seed",    "7",
                                      "--speed",    "1000",       "--yes",  "--diagram", svg};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const CommandResult run = runCommand(argv, environmentWith({"NO_COLOR=1"}), 120, false);
        EXPECT_EQ(run.status, 0) << name;
        const std::string text = slurp(svg);
        static const std::regex size(R"re(<svg[^>]* width="([0-9]+)" height="([0-9]+)")re");
        std::smatch found;
        if (!std::regex_search(text, found, size)) {
            ADD_FAILURE() << name << ": no size in " << text.substr(0, 300);
            return 0;
        }
        const auto [lint, lintStatus] =
            testing::runCommand("/usr/bin/xmllint --noout '" + svg + "' 2>&1");
        EXPECT_EQ(lintStatus, 0) << name << ": " << lint;
        const auto [report, status] =
            testing::runCommand("/usr/bin/python3 '" + (folder_ / "texts.py") + "' '" + svg + "'");
        EXPECT_EQ(status, 0) << name << ": " << report;
        const std::string png = folder_ / (name + ".png");
        const auto [render, renderStatus] =
            testing::runCommand("/usr/bin/rsvg-convert -o '" + png + "' '" + svg + "' 2>&1");
        EXPECT_EQ(renderStatus, 0) << name << ": " << render;
        return std::stol(found[1]);
    }

    std::string scenarioFile(const std::string& name, const std::string& text) {
        const fs::path path = folder_.path() / name;
        std::ofstream(path) << text;
        return path.string();
    }

    const ScratchFolder folder_{"diagram-e2e"};
};

TEST_F(DiagramRunOnTerminal, TheLessonsFitASlideWithEveryTextInsideAndApart) {
    EXPECT_EQ(diagramWidth("overtaken", Examples + "overtaken-video.txt", {}), 1920);
    EXPECT_EQ(diagramWidth("recovered", Examples + "lost-copy.txt", {"--recover"}), 1920);
    EXPECT_EQ(diagramWidth("thirty", scenarioFile("thirty.txt", thirtyMessages(false)), {}), 1920);
    EXPECT_EQ(diagramWidth("longest", scenarioFile("longest.txt", thirtyMessages(true)), {}), 1920);
}

// --diagram-width sets the target; a run too long for it at 30 pixels a second (the
// recovered lost copy's 27 s at 800 pixels) grows instead: 27 × 30 + 190 = 1,000.
TEST_F(DiagramRunOnTerminal, AnotherTargetWidthIsKeptUnlessASecondWouldGetTooNarrow) {
    EXPECT_EQ(diagramWidth("narrow", Examples + "overtaken-video.txt", {"--diagram-width", "800"}),
              800);
    EXPECT_EQ(diagramWidth("wide", Examples + "overtaken-video.txt", {"--diagram-width", "2560"}),
              2560);
    EXPECT_EQ(
        diagramWidth("grown", Examples + "lost-copy.txt", {"--recover", "--diagram-width", "800"}),
        1000);
}

// Crash lines on a real run: User 2 goes down and comes back, the sequencer goes down
// for good while a user's message and Main's are on their way to it. Each crash is a
// cross with the time down as a band, the restart a triangle, and what reached a down
// process an arrow from its send to a ring; the picture still fits the slide with
// every text inside and apart.
TEST_F(DiagramRunOnTerminal, CrashesAreDrawnWithTheTimeDownAndWhatWasLostThen) {
    const std::string scenario = scenarioFile("crashes.txt",
                                              "0 text A\n"
                                              "1 crash u2\n"
                                              "1 u1 image B\n"
                                              "3 restart u2\n"
                                              "1 video C\n"
                                              "1 crash sequencer\n"
                                              "1 text D\n");
    EXPECT_EQ(diagramWidth("crashes", scenario, {}), 1920);
    const std::string text = slurp(folder_.path() / "crashes.svg");
    const auto count = [&text](const std::string& piece) {
        std::size_t n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos;
             at = text.find(piece, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<path class=\"crash\""), 2u);
    EXPECT_EQ(count("<path class=\"down\""), 2u);
    EXPECT_EQ(count("<path class=\"restart\""), 1u);
    EXPECT_GE(count("<path class=\"down-lost\""), 2u);  // User 1's message and Main's
    EXPECT_EQ(count("<g class=\"arrow down-lost "), count("<path class=\"down-lost\""));
    EXPECT_EQ(count("<title>User 2 crashed at 1.00 s</title>"), 1u);
    EXPECT_EQ(count(">lost at a down process</text>"), 1u);
}

// With --compare, --diagram draws the question and its answer once per order, each
// picture named after the name given, all at one scale in pixels a second (each as
// wide as its own run needs, the longest 1,920 pixels), and each well-formed,
// rendered, with its texts inside and apart and its order in the title.
TEST_F(DiagramRunOnTerminal, AComparisonDrawsOnePicturePerOrderOnOneScale) {
    const std::string given = folder_ / "qa.svg";
    const CommandResult run =
        runCommand({QVARO_BINARY, "--scenario", Examples + "question-answer.txt", "--seed", "3",
                    "--yes", "--compare", "--diagram", given},
                   environmentWith({"NO_COLOR=1"}), 120, false);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(fs::exists(given));
    std::set<int> widths;
    std::set<std::string> scales;
    for (const char* order : {"none", "fifo", "causal", "sequencer", "agreed"}) {
        SCOPED_TRACE(order);
        const fs::path svg = folder_.path() / ("qa-" + std::string(order) + ".svg");
        const std::string text = slurp(svg);
        // A narrower picture wraps its title.
        static const std::regex headingLine(R"re(class="heading"[^>]*>([^<]*)<)re");
        std::string title;
        for (auto line = std::sregex_iterator(text.begin(), text.end(), headingLine);
             line != std::sregex_iterator(); ++line)
            title.append(title.empty() ? "" : " ").append((*line)[1].str());
        EXPECT_EQ(
            title.rfind("Ordered delivery (" + std::string(order) + "): 2 messages to 3 users", 0),
            0u)
            << title;
        static const std::regex size(R"re(<svg[^>]* width="([0-9]+)")re");
        std::smatch found;
        if (std::regex_search(text, found, size)) widths.insert(std::stoi(found[1]));
        static const std::regex scale(R"re(([0-9.]+) pixels a second everywhere)re");
        if (std::regex_search(text, found, scale)) scales.insert(found[1]);
        const auto [lint, lintStatus] =
            testing::runCommand("/usr/bin/xmllint --noout '" + svg.string() + "' 2>&1");
        EXPECT_EQ(lintStatus, 0) << lint;
        const auto [report, status] = testing::runCommand(
            "/usr/bin/python3 '" + (folder_ / "texts.py") + "' '" + svg.string() + "'");
        EXPECT_EQ(status, 0) << report;
        const fs::path png = fs::path(svg).replace_extension(".png");
        const auto [render, renderStatus] = testing::runCommand(
            "/usr/bin/rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>&1");
        EXPECT_EQ(renderStatus, 0) << render;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 1000u);
    }
    EXPECT_EQ(scales.size(), 1u);
    EXPECT_GT(widths.size(), 1u);
    EXPECT_EQ(widths.empty() ? 0 : *widths.rbegin(), 1920);
}

// A picture's name that is the scenario file, another output or standard output is
// refused before anything runs: status 2, one line on standard error, nothing on
// standard output, and no picture written.
TEST_F(DiagramRunOnTerminal, ComparisonPictureNamesGetTheChecksOfEveryOutput) {
    const std::string lesson = folder_ / "qa-fifo.svg";
    fs::copy_file(Examples + "question-answer.txt", lesson);
    const std::string given = folder_ / "qa.svg";
    const std::string saved = folder_ / "qa-none.svg";
    const std::string out = folder_ / "stdout";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--scenario", lesson, "--diagram", given},
         "option --diagram cannot write \"" + lesson + "\": it is the scenario file being read"},
        {{"--scenario", lesson, "--save-scenario", saved, "--diagram", given},
         "options --save-scenario and --diagram name the same file (\"" + saved + "\" and \"" +
             saved + "\")"},
        {{"--scenario", lesson, "--diagram", "/dev/stdout"},
         "option --diagram with --compare names one file per order after \"/dev/stdout\", which "
         "is no file's name (a device, a pipe or standard output)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> argv{QVARO_BINARY, "--compare", "--seed", "3", "--yes"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::string err = folder_ / "stderr";
        EXPECT_EQ(runWithFiles(argv, environmentWith({"NO_COLOR=1"}), "/dev/null", out, err), 2);
        EXPECT_EQ(slurp(err), "qvaro: " + c.error + " (try 'qvaro --help')\n");
        EXPECT_EQ(slurp(out), "");
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "qa-fifo.svg" || name == "texts.py" || name == "stdout" ||
                        name == "stderr")
                << name;
        }
    }
}

}  // namespace
}  // namespace qvaro::e2e
