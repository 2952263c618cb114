/*
 * Checks the two judgements made on a run: whether the users displayed messages in one common
 * order, and whether every user displayed all of them. Records come from holdBackRecord, one list
 * of message numbers for each user, and two helpers then alter a copy to get runs that the
 * fixture's lists alone do not describe. Each case goes through judgeRun, and both its sentences
 * and its flags are compared. A last test looks for the same sentences in the JSON made for the
 * page.
 */
#include "core/record/verdict.h"

#include <gtest/gtest.h>

#include "core/record/replay_json.h"
#include "record_fixture.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

// User `user` displays messages `a` and `b` in each other's place: a broken hold-back.
RunRecord swapDisplays(RunRecord record, int user, std::uint64_t a, std::uint64_t b) {
    // Every event of this user that carries `a` or `b` is renumbered, whatever its kind, and other
    // users' events stay as they are. The second test must be an else: without it an event just
    // changed from `a` to `b` would be changed straight back.
    for (RunEvent& e : record.events) {
        if (e.task != userTask(user)) continue;
        if (e.seq == a) {
            e.seq = b;
        } else if (e.seq == b) {
            e.seq = a;
        }
    }
    return record;
}

// User `user` is told the last number at its last event.
RunRecord toldLast(RunRecord record, int user, std::uint64_t last) {
    RunEvent told;
    told.task = userTask(user);
    told.kind = EventKind::LastSeqReceived;
    told.user = user;
    told.seq = last;
    for (const RunEvent& e : record.events) {
        // The latest instant among the user's own events is taken, so the news does not come
        // before anything the user did. Other users' events have no say in it.
        if (e.task == told.task) told.instant = std::max(told.instant, e.instant);
    }
    record.events.push_back(told);
    return record;
}

// One run and the two sentences expected of it. `name` becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct VerdictCase {
    const char* name;
    RunRecord record;
    const char* agreement;
    const char* progress;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, JudgeAgreementAndProgressApart) {
    const VerdictCase& c = GetParam();
    const Verdict verdict = judgeRun(c.record);
    EXPECT_EQ(agreementSentence(verdict), c.agreement);
    EXPECT_EQ(progressSentence(verdict), c.progress);
    // The expected flags are read off the start of the expected sentences, so a case needs no
    // flags of its own, and a sentence that contradicts its flag fails.
    EXPECT_EQ(verdict.agreement.held, std::string(c.agreement).starts_with("Agreement held"));
    EXPECT_EQ(verdict.progress.complete, std::string(c.progress).starts_with("Progress complete"));
}

// With {1, 3} User 2 displays 1 and holds 3 back, so the gap itself shows that 2 is missing. With
// {1, 2} nothing later arrived and the user cannot know of message 3, unless toldLast adds the
// last number. Displaying 1, 2 beside 1, 2, 3 still counts as agreement, being a start of it.
// Swapping 2 and 3 gives User 2 the order 1, 3, 2, which differs first at place 2.
INSTANTIATE_TEST_SUITE_P(
    Runs, Verdicts,
    ::testing::Values(
        VerdictCase{"EveryoneEverything", holdBackRecord({{1, 2, 3}, {3, 1, 2}}),
                    "Agreement held: all 2 users displayed the 3 messages in the same order.",
                    "Progress complete: every user displayed all 3 messages."},
        // A lost copy without recovery: the order held, progress stopped.
        VerdictCase{"GapHeldForEver", holdBackRecord({{1, 2, 3}, {1, 3}, {1, 2, 3}}),
                    "Agreement held: what each user displayed is the start of one common order.",
                    "Progress stopped: User 2 after 1 of 3 messages, waiting for message 2."},
        VerdictCase{"TailLostUnknown", holdBackRecord({{1, 2, 3}, {1, 2}}),
                    "Agreement held: what each user displayed is the start of one common order.",
                    "Progress stopped: User 2 after 2 of 3 messages, waiting for more (it "
                    "cannot know message 3 was sent)."},
        VerdictCase{"TailLostButTold", toldLast(holdBackRecord({{1, 2, 3}, {1, 2}}), 2, 3),
                    "Agreement held: what each user displayed is the start of one common order.",
                    "Progress stopped: User 2 after 2 of 3 messages, waiting for message 3."},
        // Out of order but complete: agreement broken, progress complete.
        VerdictCase{"SwappedButComplete",
                    swapDisplays(holdBackRecord({{1, 2, 3}, {1, 2, 3}}), 2, 2, 3),
                    "Agreement broken: at place 2 User 1 displayed message 2, User 2 message 3.",
                    "Progress complete: every user displayed all 3 messages."},
        VerdictCase{"BrokenAndStopped",
                    swapDisplays(holdBackRecord({{1, 2, 3}, {1, 2, 3}, {1, 2}}), 2, 2, 3),
                    "Agreement broken: at place 2 Users 1 and 3 displayed message 2, User 2 "
                    "message 3.",
                    "Progress stopped: User 3 after 2 of 3 messages, waiting for more (it cannot "
                    "know message 3 was sent)."},
        // A shorter sequence that is not a start of the longer one breaks agreement
        // where it differs, not where it ends.
        VerdictCase{"ShortAndDifferent", swapDisplays(holdBackRecord({{1, 2, 3}, {1, 2}}), 2, 1, 2),
                    "Agreement broken: at place 1 User 1 displayed message 1, User 2 message 2.",
                    "Progress stopped: User 2 after 2 of 3 messages, waiting for more (it "
                    "cannot know message 3 was sent)."},
        VerdictCase{"OneUser", holdBackRecord({{2, 1}}),
                    "Agreement held: with one user there is one order.",
                    "Progress complete: User 1 displayed all 2 messages."}),
    [](const ::testing::TestParamInfo<VerdictCase>& param) { return param.param.name; });

TEST(VerdictData, ThePageDataCarriesTheSummarysSentences) {
    const RunRecord record = holdBackRecord({{1, 2, 3}, {1, 3}});
    const std::string json = replayRecordJson(record, layoutDiagram(record));
    // The whole verdict object is matched as one piece of text, so the order of its keys and the
    // closing brace count too. User 2 received 1 and 3, hence agreement held while progress is
    // false.
    EXPECT_NE(json.find("\"verdict\":{\"agreementHeld\":true,\"agreement\":\"Agreement held: what "
                        "each user displayed is the start of one common order.\",\"complete\":"
                        "false,\"progress\":\"Progress stopped: User 2 after 1 of 3 messages, "
                        "waiting for message 2.\",\"senderOrder\":\"Sender order held: every user "
                        "displayed each sender's messages in the order sent.\",\"causalOrder\":"
                        "\"Causal order held: no user displayed a message before one it depends "
                        "on.\"}"),
              std::string::npos)
        << json.substr(json.find("\"verdict\""), 400);
}

}  // namespace
}  // namespace qvaro
