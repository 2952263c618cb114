// A scenario typed in a run with options, saved and loaded again: the pauses are
// kept to the millisecond, so the saved lesson reads as a person writes one and
// the loaded run shows and tells what the typed run did.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dialogue_plan.h"
#include "console/colour_guard.h"
#include "core/scenario/scenario_file.h"
#include "dialogue/entry.h"
#include "dialogue/fakes.h"

namespace qvaro {
namespace {

namespace fs = std::filesystem;

// The manual clock starts at a fixed moment, so no result depends on the real time.
constexpr std::int64_t Start = 1'700'000'000 * Second;

// Three entries: hello first, Cat 2.345678912 s later, Dog 4.94 microseconds
// after Cat, as piped answers arrive.
std::vector<TypedLine> typedEntries() {
    // An entry is two lines, its type and then its content, and the pause stands on the content
    // line. The "end" given where a type is expected closes the typing.
    return {{0, "text\n"},  {0, "hello\n"},  {0, "video\n"}, {2'345'678'912, "Cat\n"},
            {0, "image\n"}, {4940, "Dog\n"}, {0, "end\n"}};
}

// What one run leaves behind. messages is empty when the run was declined, so check it before
// reading through it.
struct DialogueRun {
    std::optional<std::vector<MessagesQueue>> messages;
    std::string output;
    bool saved = true;
};

// Runs the whole dialogue against a fake terminal and a manual clock. Colour is off so that the
// output can be searched as plain text. The plan holds pointers to the writer, the terminal and
// run.saved, so all of them must exist before the call and outlive it; the output is copied out
// only after runDialogue has returned. The 7 is the number that the saved file later shows as its
// seed.
DialogueRun runWith(const Options& options, bool withOptions, const Scenario* lesson,
                    std::vector<TypedLine> typed) {
    const ColourGuard plain(false);
    FakeTerminal out;
    ManualClock clock(Start);
    TypingSource source(clock, std::move(typed));
    OutputWriter files(OutputPlan{});
    DialogueRun run;
    run.messages =
        runDialogue(out, source, clock,
                    dialogueSetupFor(DialoguePlan{
                        &options, withOptions, lesson, {}, 7, &files, &out, &run.saved}));
    run.output = out.written;
    return run;
}

// Binary mode keeps line ends as they are on disk, since the test compares exact text. A file that
// cannot be opened gives an empty string, which then fails the caller's checks on the content.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class TypedLesson : public testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so two tests of this fixture running at once do not
        // delete each other's files. Removing it first clears what an interrupted earlier run may
        // have left.
        folder_ = fs::temp_directory_path() /
                  ("qvaro-typed-lesson-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(TypedLesson, SavedToTheMillisecondAndLoadedToTheSameStory) {
    Options options;
    options.yes = true;
    options.saveScenario = (folder_ / "typed.txt").string();
    const DialogueRun typed = runWith(options, true, nullptr, typedEntries());
    ASSERT_TRUE(typed.saved);
    ASSERT_TRUE(typed.messages);
    const std::vector<MessagesQueue>& messages = *typed.messages;
    ASSERT_EQ(messages.size(), 3u);
    // 2,345,678,912 ns is 2,345.68 ms and rounds up to 2,346 ms, while 4,940 ns is far below half
    // a millisecond and becomes 0.
    EXPECT_EQ(messages[1].waitDuration, 2'346 * Millisecond);
    EXPECT_EQ(messages[2].waitDuration, 0);

    // The file reads as its author would write it.
    const std::string file = readWhole(*options.saveScenario);
    EXPECT_TRUE(file.starts_with("seed 7\n")) << file;
    EXPECT_NE(file.find("\n0 text hello\n2.346 video Cat\n0 image Dog\n"), std::string::npos)
        << file;

    // Loaded, it holds the run's own messages and seed.
    std::vector<SetupLine> setup;
    auto parsed = parseScenario(file, 3, &setup);
    ASSERT_TRUE(std::holds_alternative<Scenario>(parsed));
    const Scenario& lesson = std::get<Scenario>(parsed);
    ASSERT_EQ(lesson.messages.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(lesson.messages[i].incomingMessage.messageType,
                  messages[i].incomingMessage.messageType);
        EXPECT_EQ(lesson.messages[i].incomingMessage.message, messages[i].incomingMessage.message);
        // This equality holds only because the typed run has already rounded its own pauses. Had
        // it kept 2,345,678,912 ns, the 2.346 read from the file would differ.
        EXPECT_EQ(lesson.messages[i].waitDuration, messages[i].waitDuration) << i;
        EXPECT_EQ(lesson.messages[i].sender, messages[i].sender);
    }
    // The seed line comes back through the setup list and not among the messages, which is why the
    // message count above is still three.
    ASSERT_FALSE(setup.empty());
    EXPECT_EQ(setup.front().name, "seed");
    EXPECT_EQ(setup.front().value, "7");

    // And its timeline is the typed run's, pause for pause.
    Options loading;
    loading.yes = true;
    // No typed lines are supplied: the entries come from the lesson, and yes is set.
    const DialogueRun loaded = runWith(loading, true, &lesson, {});
    // The typed run's output also holds its prompts, so the two outputs cannot be compared whole.
    // The last prompt is the one answered by "end", and what follows it is the timeline.
    const std::size_t lastPrompt = typed.output.rfind(TypePrompt);
    ASSERT_NE(lastPrompt, std::string::npos);
    const std::string typedTimeline = typed.output.substr(lastPrompt + TypePrompt.size());
    EXPECT_NE(typedTimeline.find("| 2.346 seconds\n"), std::string::npos) << typedTimeline;
    EXPECT_NE(typedTimeline.find("| 0 seconds\n"), std::string::npos) << typedTimeline;
    EXPECT_TRUE(loaded.output.ends_with(typedTimeline)) << loaded.output;
}

TEST_F(TypedLesson, WithoutOptionsPausesStayAsMeasuredAndShowInWholeSeconds) {
    const Options options;
    std::vector<TypedLine> typed = typedEntries();
    // yes is not set here, so the run asks before going on, and this extra line is the answer that
    // makes it return no messages.
    typed.push_back({0, "n\n"});
    const DialogueRun run = runWith(options, false, nullptr, typed);
    EXPECT_FALSE(run.messages);  // declined
    // The pause of 2.345678912 s shows as 2 and the one of 4.94 microseconds as 0. The searches
    // below make sure that the rounding to milliseconds used with options does not show up here.
    EXPECT_NE(run.output.find("| 2 seconds\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("| 0 seconds\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("2.346"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("millisecond"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace qvaro
