/*
 * Checks how the setup lines of a scenario file and the command line's options are joined into the
 * settings of one run. The helpers follow the program's path: parse the options, parse the
 * scenario while collecting its setup lines, then apply those lines to the options. The result is
 * one of three: a Lesson with the joined options and notes for the user, a text for a fault in the
 * file, or a UsageError when the command line has a part in the fault. Applying the setup can also
 * change the scenario, so it has to be parsed first and passed along.
 */
#include "cli/scenario_setup.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace qvaro {
namespace {

// Puts --scenario lesson.txt in front of the test's own arguments, so each test lists only what it
// is about. A refused command line is reported by the check, and std::get then throws, which ends
// the test.
Options commandLine(std::vector<std::string_view> args) {
    args.insert(args.begin(), {"--scenario", "lesson.txt"});
    auto parsed = parseOptions(args);
    EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    return std::get<Options>(parsed);
}

// Parses with MaxUsers and not with the run's number of users, because the file may fix delays for
// more users than the run has; they are dropped later, when the setup is applied. The scenario is
// handed out only if the caller asks for it and the text could be parsed.
std::vector<SetupLine> setupOf(std::string_view text, Scenario* scenario = nullptr) {
    std::vector<SetupLine> setup;
    auto parsed = parseScenario(text, MaxUsers, &setup);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed));
    if (scenario != nullptr && std::holds_alternative<Scenario>(parsed)) {
        *scenario = std::get<Scenario>(parsed);
    }
    return setup;
}

// For tests that expect success. A refusal is recorded as a failure and an empty Lesson is
// returned, since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
Lesson lessonOf(const Options& options, std::string_view text) {
    Scenario scenario;
    const auto setup = setupOf(text, &scenario);
    auto lesson = applyLessonSetup(options, setup, "lesson.txt", scenario);
    if (!std::holds_alternative<Lesson>(lesson)) {
        ADD_FAILURE() << "not applied";
        return {};
    }
    return std::get<Lesson>(lesson);
}

TEST(LessonSetup, TheFileSetsWhatTheCommandLineLeavesOpen) {
    const std::string_view file = "seed 7\nusers 5\nloss 0.2\nrecover\nresend-after 10\n0 text a\n";
    const Lesson plain = lessonOf(commandLine({}), file);
    EXPECT_EQ(plain.options.seed, 7u);
    EXPECT_EQ(plain.options.users, 5);
    EXPECT_EQ(plain.options.loss, 0.2);
    EXPECT_TRUE(plain.options.recover);
    // The line's 10 is held multiplied by a billion.
    EXPECT_EQ(plain.options.resendAfter, 10'000'000'000);
    ASSERT_EQ(plain.notes.size(), 1u);
    EXPECT_EQ(plain.notes[0],
              "Setup in force: seed 7 (lesson.txt), users 5 (lesson.txt), loss 0.2 (lesson.txt), "
              "recover (lesson.txt), resend-after 10 (lesson.txt)");

    // Given on the command line, a setting wins; --seed random over a file's seed too.
    const Lesson over =
        lessonOf(commandLine({"--users", "2", "--seed", "random", "--loss", "0"}), file);
    EXPECT_EQ(over.options.users, 2);
    // "random" is a choice of its own: the optional seed stays empty and a flag is set, so the
    // file's 7 must not fill the gap.
    EXPECT_FALSE(over.options.seed);
    EXPECT_TRUE(over.options.seedRandom);
    // A loss of 0 given on the command line counts as given, though it equals the default, and so
    // it beats the file's 0.2.
    EXPECT_EQ(over.options.loss, 0.0);
    EXPECT_TRUE(over.options.recover);
    EXPECT_EQ(over.notes[0],
              "Setup in force: seed random (command line, over lesson.txt's seed 7), users 2 "
              "(command line, over lesson.txt's users 5), loss 0 (command line, over "
              "lesson.txt's loss 0.2), recover (lesson.txt), resend-after 10 (lesson.txt)");

    // Without setup lines the file changes nothing and nothing is said.
    const Lesson none = lessonOf(commandLine({"--users", "4"}), "0 text a\n");
    EXPECT_EQ(none.options.users, 4);
    // There is no note even though --users was given: the notes tell what a file's setup did, and
    // this file has no setup lines.
    EXPECT_TRUE(none.notes.empty());
}

TEST(LessonSetup, ALessonsOrderGivesWayToAComparison) {
    const std::string_view file = "order causal\nusers 4\n0 text a\n";
    EXPECT_EQ(lessonOf(commandLine({}), file).options.orderOfRun(), OrderName::Causal);
    const Lesson compared = lessonOf(commandLine({"--compare=none,agreed"}), file);
    // The order stays unset, because a comparison brings its own list of orders. The file's other
    // settings still apply, here users 4, and the note says that the order was set aside.
    EXPECT_FALSE(compared.options.order);
    EXPECT_EQ(compared.options.users, 4);
    ASSERT_EQ(compared.notes.size(), 1u);
    EXPECT_EQ(compared.notes[0],
              "Setup in force: users 4 (lesson.txt), order causal (lesson.txt, set aside by "
              "--compare)");
}

TEST(LessonSetup, DelaysForUsersTheRunDoesNotHaveAreDroppedWithOneNote) {
    Scenario scenario;
    // The delays after @ go by position, one per user. The longest list has four places, hence "4
    // users" in the note, and with two users places 3 and 4 are cut from every list.
    const auto setup =
        setupOf("users 2\n0 text a @1,2,x,4\n0 text b @,,3\n0 text c @4\n", &scenario);
    auto lesson = applyLessonSetup(commandLine({}), setup, "lesson.txt", scenario);
    ASSERT_TRUE(std::holds_alternative<Lesson>(lesson));
    const auto& notes = std::get<Lesson>(lesson).notes;
    // The first note is the setup in force, as users 2 is a setup line. All the cut delays share
    // the second.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1],
              "The scenario fixes delays for 4 users; this run has 2 users, so the delays for "
              "users 3 and 4 are ignored");
    ASSERT_EQ(scenario.copies.size(), 3u);
    // "1,2,x,4" keeps its first two places. ",,3" would keep two places without a delay, so its
    // list becomes empty, and "4" is short enough to stay as it is.
    EXPECT_EQ(scenario.copies[0].size(), 2u);
    EXPECT_TRUE(scenario.copies[1].empty()) << "only drawn plans were left";
    EXPECT_EQ(scenario.copies[2].size(), 1u);
}

TEST(LessonSetup, ResendAfterNeedsRecoverFromEitherPlace) {
    Scenario scenario;
    // The file's resend-after without recover in force: a file error at its line.
    auto setup = setupOf("seed 1\nresend-after 5\n0 text a\n", &scenario);
    auto lesson = applyLessonSetup(commandLine({}), setup, "lesson.txt", scenario);
    ASSERT_TRUE(std::holds_alternative<std::string>(lesson));
    // The place is that of the resend-after line, the second of the file, at its first column.
    EXPECT_EQ(std::get<std::string>(lesson),
              "lesson.txt:2:1: expected recover with resend-after: only a user who recovers asks "
              "again for a copy\n");
    // Recover from the command line is enough.
    EXPECT_TRUE(std::holds_alternative<Lesson>(
        applyLessonSetup(commandLine({"--recover"}), setup, "lesson.txt", scenario)));
    // The command line's --resend-after with the file's recover is fine; without it, a
    // usage error.
    setup = setupOf("recover\n0 text a\n", &scenario);
    EXPECT_TRUE(std::holds_alternative<Lesson>(
        applyLessonSetup(commandLine({"--resend-after", "3"}), setup, "lesson.txt", scenario)));
    setup = setupOf("0 text a\n", &scenario);
    const auto refused =
        applyLessonSetup(commandLine({"--resend-after", "3"}), setup, "lesson.txt", scenario);
    // The setting came from the command line, so the fault is a UsageError that names the option
    // and no place in the file.
    ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
    EXPECT_EQ(std::get<UsageError>(refused).message,
              "option --resend-after: expected recover with resend-after: only a user who "
              "recovers asks again for a copy");
}

TEST(LessonSetup, TheSetupInForceIsWhatASavedFileCarries) {
    EXPECT_TRUE(setupInForce(commandLine({}), std::nullopt).empty());
    // The settings come out in a fixed order, seed first, though the command line below gives the
    // seed last. A setting without a value, such as recover, carries an empty text.
    const std::vector<SetupLine> expected = {
        {"seed", "42"}, {"users", "5"}, {"loss", "0.25"}, {"recover", ""}, {"resend-after", "2.5"}};
    // The 42 is the seed the run really used. It is written in place of "random", so a run from
    // the saved file starts from the same number.
    EXPECT_EQ(setupInForce(commandLine({"-u", "5", "--loss", "0.25", "--recover", "--resend-after",
                                        "2.5", "--seed", "random"}),
                           42),
              expected);
    // A standby from the command line is written as its line, as the file's is kept.
    EXPECT_EQ(setupInForce(commandLine({"--standby", "careless"}), std::nullopt),
              (std::vector<SetupLine>{{"standby", "careless"}}));
    // The file spells it "Careful", and the saved line has it in lower case: what is written is
    // the setting as understood, not the text as typed.
    EXPECT_EQ(setupInForce(lessonOf(commandLine({}), "standby Careful\n0 text a\n").options,
                           std::nullopt),
              (std::vector<SetupLine>{{"standby", "careful"}}));
    // Users at the default are not written; a given seed is.
    EXPECT_EQ(setupInForce(commandLine({"-u", "3", "-s", "9"}), 9),
              (std::vector<SetupLine>{{"seed", "9"}}));
}

// An error about losses under another order names where each setting came from:
// the command line's option, or the lesson file's line; a fault of the file when
// both are the file's.
TEST(LessonSetup, ALossesConflictNamesTheSourceOfEachSetting) {
    // Each case sets a command line against a file's text. With "order fifo" and "recover" both in
    // the file, the place is 2:1, the line of recover and not that of the order. With --order
    // sequencer over "order fifo" and a standby there is no error, because the conflict is judged
    // on the order in force after the command line has won.
    const struct {
        std::vector<std::string_view> args;
        const char* file;
        const char* message;  // empty: no error
    } cases[] = {
        {{"--order", "causal"},
         "loss 0.2\n0 text a\n",
         "the line \"loss 0.2\" of lesson.txt with option --order: expected a loss of 0 with "
         "order causal: losses and recovery are shown with the sequencer only"},
        {{"--loss", "0.2"},
         "order causal\n0 text a\n",
         "option --loss with the line \"order causal\" of lesson.txt: expected a loss of 0 with "
         "order causal: losses and recovery are shown with the sequencer only"},
        // Both settings in the file: a fault of the file, at the line.
        {{},
         "order fifo\nrecover\n0 text a\n",
         "lesson.txt:2:1: expected no recover with order fifo: losses and recovery are shown "
         "with the sequencer only\n"},
        {{"--compare"},
         "loss 0.2\n0 text a\n",
         "the line \"loss 0.2\" of lesson.txt with option --compare: expected a loss of 0 in a "
         "comparison of orders: losses and recovery are shown with the sequencer only, in a run "
         "of its own"},
        // A loss of 0 is the default, whatever the order.
        {{"--order", "causal", "--loss", "0"}, "0 text a\n", ""},
        {{"--order", "agreed"}, "loss 0\n0 text a\n", ""},
        // A standby beside another order, and the option that wins over the line.
        {{},
         "order agreed\nstandby careful\n0 text a\n",
         "lesson.txt:2:1: expected no standby with order agreed: a standby takes over from the "
         "sequencer only\n"},
        {{"--standby", "careless"},
         "order none\n0 text a\n",
         "option --standby with the line \"order none\" of lesson.txt: expected no standby with "
         "order none: a standby takes over from the sequencer only"},
        {{"--order", "fifo"},
         "standby careful\n0 text a\n",
         "the line \"standby careful\" of lesson.txt with option --order: expected no standby "
         "with order fifo: a standby takes over from the sequencer only"},
        {{"--order", "sequencer"}, "order fifo\nstandby careful\n0 text a\n", ""},
        // Recovery with resend-after in the file: the conflict, not resend-after, is named.
        {{"--order", "none"},
         "recover\nresend-after 5\n0 text a\n",
         "the line \"recover\" of lesson.txt with option --order: expected no recover with "
         "order none: losses and recovery are shown with the sequencer only"},
    };
    for (const auto& c : cases) {
        // All cases run through the same checks, so the file's text is added to a failure to tell
        // which case it was.
        SCOPED_TRACE(c.file);
        // A new scenario for each case, since applying a setup may change the one it is given.
        Scenario scenario;
        const auto setup = setupOf(c.file, &scenario);
        const auto lesson = applyLessonSetup(commandLine(c.args), setup, "lesson.txt", scenario);
        // The start of the expected message selects the expected kind of result. Empty means a
        // Lesson, "lesson.txt:" followed by a place means a fault of the file, and anything else
        // is a UsageError. A message that starts with "the line" belongs to the last kind,
        // although it names the file further on.
        if (std::string_view(c.message).empty()) {
            EXPECT_TRUE(std::holds_alternative<Lesson>(lesson));
        } else if (std::string_view(c.message).starts_with("lesson.txt:")) {
            // A failed assertion here leaves the whole test, so the cases after it are not run.
            ASSERT_TRUE(std::holds_alternative<std::string>(lesson));
            EXPECT_EQ(std::get<std::string>(lesson), c.message);
        } else {
            ASSERT_TRUE(std::holds_alternative<UsageError>(lesson));
            EXPECT_EQ(std::get<UsageError>(lesson).message, c.message);
        }
    }
}

}  // namespace
}  // namespace qvaro
