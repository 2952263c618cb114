/*
 * Checks that a single edit to a lesson's text changes that one thing and leaves the other bytes
 * alone. The main check reads the text before and after the edit, applies the same edit to the
 * parsed lesson in withEdit, and expects both ways to meet. Tables give exact texts for edits that
 * can be made and exact words for those refused. The last test runs a set of edits over every
 * example text, each starting from the file as shipped.
 */
#include "core/scenario/lesson_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/scenario/messages.h"
#include "core/scenario/scenario_file.h"

namespace qvaro {

// Declared outside the unnamed namespace so that it refers to the function defined in the other
// test. GoogleTest then finds it by argument type and prints a readable Scenario when a comparison
// fails.
void PrintTo(const Scenario& scenario, std::ostream* out);  // scenario_file_test.cpp

namespace {

// These constants, like Bom further down, stand above the tables that use them. Objects at
// namespace scope in one source are initialized from top to bottom, so a table placed earlier
// would copy them before they are ready.
const CopyPlan Drawn{CopyPlan::Kind::Drawn, 0};
const CopyPlan Lost{CopyPlan::Kind::Lost, 0};
// No range check here: the fault table passes 5 to see editLesson refuse it.
CopyPlan fixed(int seconds) { return CopyPlan{CopyPlan::Kind::Fixed, seconds}; }

// A text read as a lesson is: its scenario and setup lines, or the reader's
// fault (words without their place) and the setup lines read before it.
struct ReadLesson {
    // Empty when the text did not read; `fault` then holds the reason.
    std::optional<Scenario> scenario;
    std::vector<SetupLine> setup;
    std::string fault;
};

ReadLesson readLesson(std::string_view text) {
    ReadLesson read;
    // The setup lines come back through the pointer, separately from the result, so they are
    // available even when the text has a fault.
    auto result = parseScenario(text, MaxUserCount, &read.setup);
    if (auto* scenario = std::get_if<Scenario>(&result)) {
        read.scenario = std::move(*scenario);
    } else {
        // Only the words are kept. An inserted setup line moves a later fault down by one line,
        // and comparing places would then fail although the edit was right.
        read.fault = std::get<ScenarioError>(result).expected;
    }
    return read;
}

// What the lesson should read as once `edit` is made: the same scenario and setup
// with that one change.
ReadLesson withEdit(ReadLesson lesson, const LessonEdit& edit) {
    // Copy and uplink edits need a lesson that was read, since they reach into its scenario; only
    // a setup edit can be applied without one. Message and user numbers count from 1, hence the
    // subtraction before each index.
    if (const auto* copy = std::get_if<CopyEdit>(&edit)) {
        auto& plans = lesson.scenario->copies[copy->message - 1];
        const auto user = static_cast<std::size_t>(copy->user);
        // The list may end before this user, as users without an element have drawn copies. Taking
        // "@4,0" and user 4 with 2 seconds, it grows from two plans to four, the third being
        // drawn.
        if (plans.size() < user) plans.resize(user);
        // Drawn plans at the end are dropped afterwards, because the reader does not produce them.
        // Clearing user 3 in "@1,,x" leaves one plan, the same as reading "@1".
        plans[user - 1] = copy->plan;
        while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
    } else if (const auto* uplink = std::get_if<UplinkEdit>(&edit)) {
        // In a scenario -1 means that the uplink has no fixed delay. It cannot be 0, which is a
        // delay a lesson may ask for with "+0".
        lesson.scenario->messages[uplink->message - 1].uplinkExtra = uplink->extra.value_or(-1);
    } else {
        const auto& setup = std::get<SetupEdit>(edit);
        auto found = std::find_if(lesson.setup.begin(), lesson.setup.end(),
                                  [&](const SetupLine& line) { return line.name == setup.name; });
        // No value means that the line is to go; an empty value is a flag such as "recover", which
        // stays as a line with its name alone. Removing a line that is not there changes nothing.
        if (!setup.value) {
            if (found != lesson.setup.end()) lesson.setup.erase(found);
        } else if (found != lesson.setup.end()) {
            found->value = *setup.value;
        } else {
            // At the end of the list, because a new setup line is written after the last one
            // present.
            lesson.setup.push_back(SetupLine{setup.name, *setup.value});
        }
    }
    return lesson;
}

// Makes the edit and checks that the text reads back to the lesson with exactly
// that change; the edited text.
std::string editedAndReadBack(std::string_view text, const LessonEdit& edit) {
    // Two paths start from the same text: one edits the text and reads it again, the other reads
    // it and edits the result. They must agree on scenario, setup lines and fault, so an edit that
    // spoils a neighbouring line is caught even where no exact text is given.
    const ReadLesson before = readLesson(text);
    const EditedLesson edited = editLesson(text, edit);
    EXPECT_EQ(edited.fault, "");
    // `edited` must tell whether the text really differs. Setting a lost copy to lost again is no
    // fault, yet it reports false.
    EXPECT_EQ(edited.edited, edited.text != text);
    const ReadLesson after = readLesson(edited.text);
    const ReadLesson expected = withEdit(before, edit);
    // For a text of comments alone both sides have no scenario and the same fault, so a setup edit
    // can be checked there as well.
    EXPECT_EQ(after.fault, expected.fault) << edited.text;
    EXPECT_EQ(after.scenario, expected.scenario) << edited.text;
    EXPECT_EQ(after.setup, expected.setup) << edited.text;
    return edited.text;
}

// A template, so that both case tables can use it; each case type only needs a `name` fit for a
// test name.
struct NameOfCase {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& testCase) const {
        return testCase.param.name;
    }
};

// ---------------------------------------------------------------------------
// Edits made, the text before and after.

struct EditCase {
    // Used as the end of the test's name, so it must be unique within the table and hold letters
    // and digits only.
    const char* name;
    std::string before;
    LessonEdit edit;
    std::string after;
};

// Without this GoogleTest would print the bytes of the whole struct for each parameter.
void PrintTo(const EditCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string Bom = "\xEF\xBB\xBF";

// Elements of an @ field go by user, and an empty one is a drawn copy. Once the last filled
// element is cleared the field goes too, except behind a word that itself looks like one: in "0
// text @x @2" the bare "@" must stay, or "@x" would be read as the copies. Replies count as
// messages, but crash and restart lines do not, so message 2 of "0 crash u2", "1 text a", "2
// restart u2", "3 text b" is the fourth line.
const EditCase EditCases[] = {
    // Copies in an existing @ field: only the user's element changes.
    {"CopyFixedInItsField", "0 video Cat @4,0,2\n", CopyEdit{1, 2, fixed(3)},
     "0 video Cat @4,3,2\n"},
    {"CopyPaddedWithEmptyElements", "0 text a @4,0\n", CopyEdit{1, 4, fixed(2)},
     "0 text a @4,0,,2\n"},
    {"CopyLost", "0 text a @1,2,3\n", CopyEdit{1, 3, Lost}, "0 text a @1,2,x\n"},
    {"CopyRestoredDropsTrailingEmpties", "0 text a @1,,x\n", CopyEdit{1, 3, Drawn},
     "0 text a @1\n"},
    {"OtherElementsKeptAsWritten", "0 text a @X,,4\n", CopyEdit{1, 2, fixed(0)},
     "0 text a @X,0,4\n"},
    {"LastCopyClearedRemovesTheFieldAndItsBlanks", "0 text a \t@,,3  \n", CopyEdit{1, 3, Drawn},
     "0 text a  \n"},
    {"FieldWithoutWordKeepsItsPlace", "0 text @1,2\n", CopyEdit{1, 1, Drawn}, "0 text @,2\n"},
    {"FieldWithoutWordRemoved", "0 u3+1 text @1\n", CopyEdit{1, 1, Drawn}, "0 u3+1 text\n"},
    {"EmptyFieldGetsAnElement", "0 text Hi @\n", CopyEdit{1, 2, Lost}, "0 text Hi @,x\n"},
    // Copies on a line without an @ field: one is added after the last field.
    {"FieldAddedAfterTheWord", "0 text Hello   \n", CopyEdit{1, 3, fixed(3)},
     "0 text Hello @,,3   \n"},
    {"FieldAddedAfterTheType", "0 u1 image\n", CopyEdit{1, 1, Lost}, "0 u1 image @x\n"},
    {"FieldForTheNinthUser", "0 text a\n", CopyEdit{1, 9, fixed(1)}, "0 text a @,,,,,,,,1\n"},
    {"FieldAddedOnALastLineWithoutLineEnd", "0 text a\n1 text b", CopyEdit{2, 1, Lost},
     "0 text a\n1 text b @x"},
    // A word in the form of an @ field keeps an @ field after it.
    {"WordInAtFormKeepsAnEmptyField", "0 text @x @2\n", CopyEdit{1, 1, Drawn}, "0 text @x @\n"},
    {"WordInAtFormGetsElements", "0 text @1 @\n", CopyEdit{1, 2, Lost}, "0 text @1 @,x\n"},
    // Nothing to change.
    {"SamePlanChangesNothing", "0 text a @X\n", CopyEdit{1, 1, Lost}, "0 text a @X\n"},
    {"DrawnCopyClearedChangesNothing", "0 text a\n", CopyEdit{1, 5, Drawn}, "0 text a\n"},
    // Line ends, byte-order mark, comments and replies.
    {"CrLfBomAndCommentsKept",
     Bom + "# lesson\r\n\r\n0 text a @1\r\n  # between\r\n2 text b\r\n\r\n",
     CopyEdit{2, 2, fixed(0)},
     Bom + "# lesson\r\n\r\n0 text a @1\r\n  # between\r\n2 text b @,0\r\n\r\n"},
    {"CopyOfAReply", "0 text Q?\nre 1 1 u2+0 text Yes @0\n3 text c\n", CopyEdit{2, 1, fixed(4)},
     "0 text Q?\nre 1 1 u2+0 text Yes @4\n3 text c\n"},
    {"CopyAfterAReplyCountsIt", "0 text Q?\nre 1 1 u2 text Yes\n3 text c\n", CopyEdit{3, 1, Lost},
     "0 text Q?\nre 1 1 u2 text Yes\n3 text c @x\n"},

    // Uplinks: the +D of a user's sender field, its letter case kept.
    {"UplinkSet", "0 u2 text a\n", UplinkEdit{1, 3}, "0 u2+3 text a\n"},
    {"UplinkChanged", "0 U2+1 text a\n", UplinkEdit{1, 0}, "0 U2+0 text a\n"},
    {"UplinkRemoved", "0 U2+1   text a @1\n", UplinkEdit{1, std::nullopt}, "0 U2   text a @1\n"},
    {"UplinkOfAReply", "0 text Q?\r\nre 1 1 u2+0 text Yes\r\n", UplinkEdit{2, std::nullopt},
     "0 text Q?\r\nre 1 1 u2 text Yes\r\n"},
    {"UplinkUnchanged", "0 u1 text\n", UplinkEdit{1, std::nullopt}, "0 u1 text\n"},

    // Setup lines: rewritten in place, removed whole, or inserted.
    {"SetupValueReplacedSpacingKept", "seed   7  \n0 text a\n", SetupEdit{"seed", "12"},
     "seed   12  \n0 text a\n"},
    {"SetupLineRemovedWithItsLineEnd", "# c\r\nseed 7\r\nusers 5\r\n0 text a\r\n",
     SetupEdit{"seed", std::nullopt}, "# c\r\nusers 5\r\n0 text a\r\n"},
    {"FlagRemoved", "recover\nresend-after 3\n0 text a\n", SetupEdit{"resend-after", std::nullopt},
     "recover\n0 text a\n"},
    {"SetupInsertedAfterTheLastSetupLine", "# c\nseed 7\n\n# the messages\n0 text a\n",
     SetupEdit{"recover", ""}, "# c\nseed 7\nrecover\n\n# the messages\n0 text a\n"},
    {"SetupInsertedBeforeTheFirstMessage", Bom + "# c\r\n\r\n  0 text a\r\n",
     SetupEdit{"users", "5"}, Bom + "# c\r\n\r\nusers 5\r\n  0 text a\r\n"},
    {"SetupInsertedAfterTheMark", Bom + "0 text a\n", SetupEdit{"order", "causal"},
     Bom + "order causal\n0 text a\n"},
    {"SetupInsertedIntoCommentsAlone", "# only a comment", SetupEdit{"seed", "3"},
     "# only a comment\nseed 3\n"},
    {"SetupInsertedIntoAnEmptyText", "", SetupEdit{"seed", "3"}, "seed 3\n"},
    {"SetupInsertedAfterASetupLineWithoutLineEnd", "seed 7", SetupEdit{"users", "4"},
     "seed 7\nusers 4\n"},
    {"AbsentSetupLineRemovedChangesNothing", "0 text a\n", SetupEdit{"loss", std::nullopt},
     "0 text a\n"},
    {"FlagSetAgainChangesNothing", "recover\n0 text a\n", SetupEdit{"recover", ""},
     "recover\n0 text a\n"},

    // Crash lines: a new setup line goes before the first of them that comes before
    // the first message, and messages are counted without them.
    {"SetupInsertedBeforeACrashLineThatComesFirst", "# c\n0 crash u1\n1 restart u1\n2 text a\n",
     SetupEdit{"seed", "3"}, "# c\nseed 3\n0 crash u1\n1 restart u1\n2 text a\n"},
    {"SetupInsertedBeforeTheFirstMessageThatComesBeforeACrash", "0 text a\r\n1 CRASH u2\r\n",
     SetupEdit{"users", "4"}, "users 4\r\n0 text a\r\n1 CRASH u2\r\n"},
    {"SetupInsertedIntoCrashLinesAlone", "# not yet\n0 crash sequencer\n",
     SetupEdit{"order", "causal"}, "# not yet\norder causal\n0 crash sequencer\n"},
    {"SetupRemovedBeforeACrashLine", "seed 7\n0 crash u3\n1 text a\n",
     SetupEdit{"seed", std::nullopt}, "0 crash u3\n1 text a\n"},
    {"CopyAfterCrashLinesCountsMessagesOnly", "0 crash u2\n1 text a\n2 restart u2\n3 text b\n",
     CopyEdit{2, 2, Lost}, "0 crash u2\n1 text a\n2 restart u2\n3 text b @,x\n"},
    {"UplinkAfterACrashLine", "0 text a\n1 crash sequencer\n2 u1 text b\n", UplinkEdit{2, 4},
     "0 text a\n1 crash sequencer\n2 u1+4 text b\n"},
};

class LessonEditCase : public testing::TestWithParam<EditCase> {};

// The read-back inside the helper proves the meaning; the comparison here also fixes the exact
// bytes, such as blanks, line ends and the letter case of a sender.
TEST_P(LessonEditCase, ChangesOnlyItsBytesAndReadsBackWithThatChange) {
    const EditCase& testCase = GetParam();
    EXPECT_EQ(editedAndReadBack(testCase.before, testCase.edit), testCase.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, LessonEditCase, testing::ValuesIn(EditCases), NameOfCase{});

// ---------------------------------------------------------------------------
// Edits that cannot be made: the text stays as it was and the fault says why.

struct FaultCase {
    // Ends the test's name, under the same limits as in the table of edits.
    const char* name;
    std::string text;
    LessonEdit edit;
    std::string fault;
};

void PrintTo(const FaultCase& testCase, std::ostream* out) { *out << testCase.name; }

// A text that does not read gives the reader's fault with its place: in "1 txt b" the type starts
// at column 3, hence "2:3". Other refusals are whole sentences about the edit. An edit out of
// range is refused even if it would change nothing, as with a drawn copy for user 10 or an uplink
// delay taken from a message of Main. Control characters are refused in setup names and values
// because a line end there would add a line of its own to the lesson.
const FaultCase FaultCases[] = {
    {"TextThatDoesNotRead", "0 text a\n1 txt b\n", CopyEdit{1, 1, Lost},
     "2:3: expected a message type: text, image or video"},
    {"SetupInATextThatDoesNotRead", "seed 7\n0 text a\n5 u1+7 text b\n", SetupEdit{"seed", "1"},
     "3:6: expected the uplink's extra delay after +: 0 to 4 whole seconds"},
    {"CopyInATextWithoutMessages", "# nothing yet\n", CopyEdit{1, 1, Lost},
     "2:1: expected at least one message line, like \"0 text Hello\""},
    {"MessageZero", "0 text a\n", CopyEdit{0, 1, Lost},
     "The lesson has 1 message: there is no message 0."},
    {"MessageAfterTheLast", "0 text a\n0 text b\n", UplinkEdit{3, 1},
     "The lesson has 2 messages: there is no message 3."},
    {"UserZero", "0 text a\n", CopyEdit{1, 0, Lost},
     "A copy goes to a user from 1 to 9: there is no user 0."},
    {"UserTen", "0 text a\n", CopyEdit{1, 10, Drawn},
     "A copy goes to a user from 1 to 9: there is no user 10."},
    {"DelayOverFour", "0 text a\n", CopyEdit{1, 1, fixed(5)},
     "A copy's fixed delay is 0 to 4 whole seconds."},
    {"UplinkOfMain", "0 text a\n", UplinkEdit{1, 2},
     "Message 1 is Main's: only a user's message goes over an uplink."},
    {"UplinkOfMainNamed", "0 text a\n0 MAIN text b\n", UplinkEdit{2, std::nullopt},
     "Message 2 is Main's: only a user's message goes over an uplink."},
    {"UplinkOverFour", "0 u1 text a\n", UplinkEdit{1, 5},
     "An uplink's fixed delay is 0 to 4 whole seconds."},
    {"UnknownSetting", "0 text a\n", SetupEdit{"colour", "red"},
     "A setup line is named seed, users, loss, recover, resend-after, order or standby: there is "
     "none named \"colour\"."},
    {"LineEndInAValue", "0 text a\n", SetupEdit{"seed", "7\n0 text b"},
     "A setup line is one line: its name and value hold no line end or other control "
     "character."},
    {"TabInAValue", "0 text a\n", SetupEdit{"seed", "7\t8"},
     "A setup line is one line: its name and value hold no line end or other control "
     "character."},
    {"LineEndInAName", "0 text a\n", SetupEdit{"seed\r", "7"},
     "A setup line is one line: its name and value hold no line end or other control "
     "character."},
};

class LessonEditFault : public testing::TestWithParam<FaultCase> {};

// All three results are checked together: no change reported, the text returned as it came, and
// the exact words of the fault.
TEST_P(LessonEditFault, LeavesTheTextAndSaysWhy) {
    const FaultCase& testCase = GetParam();
    const EditedLesson edited = editLesson(testCase.text, testCase.edit);
    EXPECT_FALSE(edited.edited);
    EXPECT_EQ(edited.text, testCase.text);
    EXPECT_EQ(edited.fault, testCase.fault);
}

INSTANTIATE_TEST_SUITE_P(Cases, LessonEditFault, testing::ValuesIn(FaultCases), NameOfCase{});

// A setup value is not checked: the text takes it and the reader names its fault.
TEST(LessonEdit, LeavesASetupValueToTheReader) {
    // Contrast with an unknown setting name, which editLesson refuses itself. Here the edit
    // succeeds, and reading the new text then points at the 12, which starts at column 7 behind
    // "users ".
    const EditedLesson edited = editLesson("users 3\n0 text a\n", SetupEdit{"users", "12"});
    EXPECT_TRUE(edited.edited);
    EXPECT_EQ(edited.text, "users 12\n0 text a\n");
    const auto read = parseScenario(edited.text, MaxUserCount);
    // Must stop the test on failure, since std::get below throws if the text was read without a
    // fault.
    ASSERT_TRUE(std::holds_alternative<ScenarioError>(read));
    EXPECT_EQ(std::get<ScenarioError>(read).line, 1u);
    EXPECT_EQ(std::get<ScenarioError>(read).column, 7u);
}

// ---------------------------------------------------------------------------
// Every shipped example takes edits of each kind and reads back with exactly
// that change, its other lines byte for byte as they were.

std::vector<std::string> linesOf(std::string_view text) {
    // getline takes off the line feed but leaves a carriage return on the line, so a line whose CR
    // LF became LF counts as changed.
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t changedLines(std::string_view before, std::string_view after) {
    const std::vector<std::string> a = linesOf(before);
    const std::vector<std::string> b = linesOf(after);
    // Lines cannot be paired once their number differs, so the larger count is returned: 3 lines
    // against 4 gives 4, well over the limit of one that the caller sets.
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t changed = 0;
    for (std::size_t k = 0; k < a.size(); ++k) changed += a[k] != b[k] ? 1 : 0;
    return changed;
}

// Makes edits that editLesson must accept for this scenario. The three setup edits set a value,
// remove a line and set a flag; the message edits then depend on what each message allows.
std::vector<LessonEdit> editsFor(const Scenario& scenario) {
    std::vector<LessonEdit> edits = {SetupEdit{"seed", "11"}, SetupEdit{"users", std::nullopt},
                                     SetupEdit{"recover", ""}};
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        const std::uint64_t message = k + 1;
        // Goes round users 1, 2 and 3, while the fixed delay below goes round 0 to 4, the whole
        // range allowed. The fifth message (k = 4) gets user 2 and 4 seconds.
        const int user = static_cast<int>(k % 3) + 1;
        edits.push_back(CopyEdit{message, user, Lost});
        edits.push_back(CopyEdit{message, user, fixed(static_cast<int>(k % 5))});
        edits.push_back(CopyEdit{message, user, Drawn});
        // User 5 lies beyond the three used above, so a shorter @ field has to be padded with
        // empty elements.
        edits.push_back(CopyEdit{message, 5, fixed(2)});
        // Main's messages go over no uplink and would be refused with a fault, which the read-back
        // helper counts as a failure.
        if (scenario.messages[k].sender > 0) {
            edits.push_back(UplinkEdit{message, 4});
            edits.push_back(UplinkEdit{message, std::nullopt});
        }
    }
    return edits;
}

TEST(LessonEdit, EveryExampleReadsBackWithExactlyTheChangeMade) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        ++files;
        // Read as binary so that line ends arrive unchanged; a text-mode read could turn CR LF
        // into LF on some platforms and hide a damaged line end.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const ReadLesson lesson = readLesson(text);
        // withEdit reaches into the scenario without asking whether there is one, so a file that
        // does not read must end the test here, with the reader's fault.
        ASSERT_TRUE(lesson.scenario) << entry.path() << ": " << lesson.fault;
        for (const LessonEdit& edit : editsFor(*lesson.scenario)) {
            // The checks that may fail are inside the helper, which knows neither file nor edit.
            // The trace adds both to the message, the edit by its position in the variant.
            SCOPED_TRACE(entry.path().filename().string() + ", edit of kind " +
                         std::to_string(edit.index()));
            const std::string edited = editedAndReadBack(text, edit);
            // A setup line may be inserted or removed; anything else changes one line.
            if (!std::holds_alternative<SetupEdit>(edit)) {
                // At most one, not exactly one: restoring a copy that was already drawn leaves the
                // text as it is.
                EXPECT_LE(changedLines(text, edited), 1u);
            }
        }
    }
    // An empty folder would otherwise pass without a single check.
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace qvaro
