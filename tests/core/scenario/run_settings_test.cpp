/*
 * Checks how the settings of a run are put together from a lesson's setup lines and the settings
 * given from outside. setupOf reads a lesson text into setup lines, and settingsOf joins these
 * with the given RunSettings, which win, and returns either the settings or a fault. The tests
 * follow both results: each setting remembers its source, and a fault names the two settings that
 * do not go together. The last test turns settings back into setup lines.
 */
#include "core/scenario/run_settings.h"

#include <gtest/gtest.h>

namespace qvaro {
namespace {

// `firstLoss`, if asked for, receives the place of the first lost copy, which stands on a message
// line and so is not among the setup lines. A text that does not read fails the test but still
// returns, hence the second check before the place is copied.
std::vector<SetupLine> setupOf(std::string_view text, FilePlace* firstLoss = nullptr) {
    std::vector<SetupLine> setup;
    auto parsed = parseScenario(text, MaxUserCount, &setup);
    EXPECT_TRUE(std::holds_alternative<Scenario>(parsed)) << text;
    if (firstLoss != nullptr && std::holds_alternative<Scenario>(parsed))
        *firstLoss = std::get<Scenario>(parsed).firstLoss;
    return setup;
}

// The value and its source are set together; the source is what later marks the order as given and
// not the file's.
RunSettings givenOrder(OrderName order) {
    RunSettings given;
    given.order = order;
    given.sourceOf("order").from = SettingSource::From::Given;
    return given;
}

TEST(RunSettings, EachSettingKeepsWhereItCameFromAndAGivenOneWins) {
    // Recovery goes with the sequencer only, so this lesson contradicts itself. It is accepted
    // below because the rule is applied to the order that wins, not to the one the lesson names.
    const auto setup = setupOf("seed 7\nusers 5\norder causal\n  recover\n0 text a\n");
    // The lesson's recover would be refused under its own order; the given one wins.
    const auto made = settingsOf(setup, givenOrder(OrderName::Sequencer));
    ASSERT_TRUE(std::holds_alternative<RunSettings>(made));
    const RunSettings& settings = std::get<RunSettings>(made);
    EXPECT_EQ(settings.seed, 7u);
    EXPECT_EQ(settings.users, 5);
    EXPECT_TRUE(settings.recover);
    EXPECT_EQ(settings.orderOfRun(), OrderName::Sequencer);
    EXPECT_EQ(settings.sourceOf("order").from, SettingSource::From::Given);
    const SettingSource& users = settings.sourceOf("users");
    EXPECT_EQ(users.from, SettingSource::From::File);
    EXPECT_EQ(users.line, 2u);
    // A setting with a value is placed at the value: in "users 5" the 5 stands at column 7.
    EXPECT_EQ(users.column, 7u);
    EXPECT_EQ(users.text, "users 5");
    EXPECT_EQ(settings.sourceOf("recover").column, 3u);  // a flag: its name
    EXPECT_EQ(settings.sourceOf("loss").from, SettingSource::From::Default);
    const auto refused = settingsOf(setup, RunSettings{});
    ASSERT_TRUE(std::holds_alternative<SettingFault>(refused));
    EXPECT_EQ(placedFault(std::get<SettingFault>(refused)),
              "4:3: expected no recover with order causal: losses and recovery are shown with the "
              "sequencer only");
}

TEST(RunSettings, AComparisonSetsTheLessonsOrderAsideAndSeedRandomDrawsNone) {
    // A comparison leaves the order empty although the lesson says fifo. "seed random" likewise
    // leaves the seed empty and sets a flag instead, so no number has been picked at this point.
    RunSettings given;
    given.compare = true;
    const auto made = settingsOf(setupOf("order fifo\nseed random\n0 text a\n"), given);
    ASSERT_TRUE(std::holds_alternative<RunSettings>(made));
    EXPECT_FALSE(std::get<RunSettings>(made).order.has_value());
    EXPECT_FALSE(std::get<RunSettings>(made).seed.has_value());
    EXPECT_TRUE(std::get<RunSettings>(made).seedRandom);
}

// Which settings a fault involves decides how it is told: at the subject's line
// when all are the file's, with both sources otherwise.
TEST(RunSettings, AFaultNamesItsSubjectAndWhatItGoesAgainst) {
    // Filled by setupOf and passed on as the third argument, since settingsOf sees only setup
    // lines and could not find a lost copy by itself.
    FilePlace loss;
    const auto setup = setupOf("order fifo\n0 text a\n1 text b @,x\n", &loss);
    const auto inFile = settingsOf(setup, RunSettings{}, loss);
    ASSERT_TRUE(std::holds_alternative<SettingFault>(inFile));
    const SettingFault& fault = std::get<SettingFault>(inFile);
    EXPECT_TRUE(fault.inFile());
    EXPECT_EQ(fault.subjectName, "x");
    EXPECT_EQ(fault.otherName, "order");
    // Column 10 is the @ that opens the copies in "1 text b @,x"; the x itself stands two columns
    // further on.
    EXPECT_EQ(placedFault(fault),
              "3:10: expected no lost copy (x) with order fifo: losses and recovery are shown "
              "with the sequencer only");

    // Here the order was given and only the loss is the file's, so inFile is false. The fault
    // still has a place, that of the value 0.3 at column 6.
    const auto given = settingsOf(setupOf("loss 0.3\n0 text a\n"), givenOrder(OrderName::None));
    ASSERT_TRUE(std::holds_alternative<SettingFault>(given));
    EXPECT_FALSE(std::get<SettingFault>(given).inFile());
    EXPECT_EQ(placedFault(std::get<SettingFault>(given)),
              "1:6: expected a loss of 0 with order none: losses and recovery are shown with the "
              "sequencer only");
    // A loss of 0 and the sequencer's own order refuse nothing.
    EXPECT_TRUE(std::holds_alternative<RunSettings>(
        settingsOf(setupOf("loss 0\n0 text a\n"), givenOrder(OrderName::None))));
    // Loss, recovery and a lost copy together, the last through the place found earlier: the
    // sequencer refuses none of them.
    EXPECT_TRUE(std::holds_alternative<RunSettings>(settingsOf(
        setupOf("loss 0.3\nrecover\n0 text a\n"), givenOrder(OrderName::Sequencer), loss)));
}

// refusedUnder takes a setting's name and an order and returns the words of the fault, or nothing
// if the two go together. A lost copy goes by the name "x", as it does in a lesson. These are the
// words that placedFault shows behind a place.
TEST(RunSettings, TheRuleAskedAloneGivesTheFaultsWords) {
    EXPECT_FALSE(refusedUnder("x", OrderName::Sequencer).has_value());
    EXPECT_EQ(refusedUnder("x", OrderName::Causal),
              "expected no lost copy (x) with order causal: losses and recovery are shown with "
              "the sequencer only");
    EXPECT_EQ(refusedUnder("recover", OrderName::Fifo),
              "expected no recover with order fifo: losses and recovery are shown with the "
              "sequencer only");
    EXPECT_FALSE(refusedUnder("users", OrderName::Fifo).has_value());
}

// A standby goes with the sequencer alone: refused beside another order wherever
// either setting came from, at the standby line's name when both are the file's;
// a comparison keeps it for the sequencer's row.
TEST(RunSettings, AStandbyGoesWithTheSequencerOnly) {
    // Kept in one string because the rule asked alone and the fault with its place must use the
    // same words.
    const std::string words =
        "expected no standby with order fifo: a standby takes over from the sequencer only";
    EXPECT_EQ(refusedUnder("standby", OrderName::Fifo), words);
    EXPECT_FALSE(refusedUnder("standby", OrderName::Sequencer).has_value());

    // Two blanks before "standby" put its name at column 3. The fault points at the name here, not
    // at the value "careful" behind it.
    const auto inFile = settingsOf(setupOf("order fifo\n  standby careful\n0 text a\n"), {});
    ASSERT_TRUE(std::holds_alternative<SettingFault>(inFile));
    const SettingFault& fault = std::get<SettingFault>(inFile);
    EXPECT_TRUE(fault.inFile());
    EXPECT_EQ(fault.subjectName, "standby");
    EXPECT_EQ(fault.otherName, "order");
    EXPECT_EQ(placedFault(fault), "2:3: " + words);

    // Now the order comes from outside and the standby from the file, so the fault is not the
    // file's alone, and its subject carries the text of the whole setup line.
    RunSettings given = givenOrder(OrderName::Agreed);
    const auto underOption = settingsOf(setupOf("standby careless\n0 text a\n"), given);
    ASSERT_TRUE(std::holds_alternative<SettingFault>(underOption));
    EXPECT_FALSE(std::get<SettingFault>(underOption).inFile());
    EXPECT_EQ(std::get<SettingFault>(underOption).subject.text, "standby careless");

    // The given standby wins over the line; the given order over the lesson's.
    given = givenOrder(OrderName::Sequencer);
    // As with the order, value and source are both set. Two clashes are settled at once: careful
    // wins over the line's careless, and the sequencer over fifo, without which the standby would
    // be refused.
    given.standby = StandbyKind::Careful;
    given.sourceOf("standby").from = SettingSource::From::Given;
    const auto made = settingsOf(setupOf("order fifo\nstandby careless\n0 text a\n"), given);
    ASSERT_TRUE(std::holds_alternative<RunSettings>(made));
    EXPECT_EQ(std::get<RunSettings>(made).standby, StandbyKind::Careful);

    RunSettings compared;
    compared.compare = true;
    const auto kept = settingsOf(setupOf("order fifo\nstandby CARELESS\n0 text a\n"), compared);
    ASSERT_TRUE(std::holds_alternative<RunSettings>(kept));
    EXPECT_EQ(std::get<RunSettings>(kept).standby, StandbyKind::Careless);
    EXPECT_EQ(std::get<RunSettings>(kept).sourceOf("standby").line, 2u);
}

TEST(RunSettings, ASettingIsWrittenAsItsSetupLine) {
    // The lesson asks for the agreed order, which would refuse its loss, recovery and standby; the
    // given sequencer makes the lines acceptable and is also the order written back.
    const auto made =
        settingsOf(setupOf("seed 3\nloss 0.25\nrecover\nresend-after 2.5\norder agreed\nstandby "
                           "Careless\n0 text a\n"),
                   givenOrder(OrderName::Sequencer));
    ASSERT_TRUE(std::holds_alternative<RunSettings>(made));
    const RunSettings& settings = std::get<RunSettings>(made);
    EXPECT_EQ(settingLineText(settings, "seed"), "seed 3");
    // Written although the lesson has no users line: the number in force is told, whatever its
    // source.
    EXPECT_EQ(settingLineText(settings, "users"), "users 3");
    EXPECT_EQ(settingLineText(settings, "loss"), "loss 0.25");
    EXPECT_EQ(settingLineText(settings, "recover"), "recover");
    EXPECT_EQ(settingLineText(settings, "resend-after"), "resend-after 2.5");
    EXPECT_EQ(settingLineText(settings, "order"), "order sequencer");
    // Written in lower case, not as the lesson spelled it.
    EXPECT_EQ(settingLineText(settings, "standby"), "standby careless");
    // Settings left as they start have no line for a loss or a standby, so the text is empty.
    EXPECT_EQ(settingLineText(RunSettings{}, "loss"), "");
    EXPECT_EQ(settingLineText(RunSettings{}, "standby"), "");
}

}  // namespace
}  // namespace qvaro
