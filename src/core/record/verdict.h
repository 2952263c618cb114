#pragma once
// What a run achieved, judged from its record in messages, as two properties apart:
// agreement (every user's displayed messages are the start of one common order) and
// progress (every user displayed every message that was sent: a reply whose user
// never displayed what it answers was never sent, and is named apart). A copy lost without recovery
// stops progress and leaves agreement whole; a user that displays out of order breaks agreement.
// The summary and the replay page both say the run's end in these words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

// The users that displayed one message at the place where agreement broke.
struct DisplayedThere {
    std::uint64_t message = 0;  // its place in the scenario, from 1
    std::vector<int> users;     // from 1, in increasing order
};

struct Agreement {
    bool held = true;
    // When broken: the first place (from 1) in the users' display sequences where two
    // users displayed different messages, and who displayed what there, grouped by
    // message in the order of each group's first user.
    std::size_t place = 0;
    std::vector<DisplayedThere> differing;
};

// A user that did not display every message.
struct StoppedUser {
    int user = 0;
    std::size_t displayed = 0;  // messages it displayed
    // The first message it never displayed, by its line; under agreement on
    // priorities, when a crash blocks it, the message it holds first.
    std::uint64_t waitingFor = 0;
    std::uint64_t waitingForSeq = 0;  // its sequencer's number; 0 none or no sequencer
    // Whether the user can know that message exists: it holds a later copy back or
    // was told the last number. A user that lost only the last copies cannot.
    bool knowsOfIt = false;
    // Crashes: when it went down for good (-1 up at the end), whether what it
    // waits for reached it while it was down, and why a message it holds can
    // never be displayed when a crash elsewhere is the cause ("waiting for User
    // 2's proposal; User 2 is down"; empty for none).
    std::int64_t downSince = -1;
    bool missedWhileDown = false;
    std::string blockedBy;
};

// A reply that was never sent: its user never displayed what it answers.
struct UnsentReply {
    std::uint64_t line = 0;      // its place in the scenario, from 1
    int user = 0;                // who would have sent it
    std::uint64_t answered = 0;  // the line of what it answers; 0 when that was never sent
};

// A user's message that was due while its user was down.
struct DownUnsent {
    std::uint64_t line = 0;  // its place in the scenario, from 1
    int user = 0;
};

// A message never sent, either kind, as the summary and the diagram name it.
struct UnsentMessage {
    std::uint64_t line = 0;
    int user = 0;
    bool reply = false;          // a reply (else a message due while its user was down)
    std::uint64_t answered = 0;  // a reply's: the line it answers; 0 when that was never sent
};

// The messages never sent that a reader names, by line: the first UnsentNamed,
// and how many more there are.
inline constexpr std::size_t UnsentNamed = 5;
struct UnsentList {
    std::vector<UnsentMessage> named;
    std::size_t more = 0;
    bool repliesOnly = true;  // no message was due while its user was down
};

struct Progress {
    bool complete = true;
    // Sent: in the scenario, less the replies never sent and the messages due
    // while their user was down.
    std::size_t messages = 0;
    std::vector<StoppedUser> stopped;      // by user
    std::vector<UnsentReply> notSent;      // by line
    std::vector<DownUnsent> notSentDown;   // by line
    std::int64_t sequencerDownSince = -1;  // the sequencer's crash; -1 for none
};

// Whether each user displayed messages in an order that a property asks for,
// and where broken, the earliest display in run time that broke it.
struct OrderKept {
    bool held = true;
    int user = 0;               // who displayed
    std::uint64_t message = 0;  // what, by its line
    std::uint64_t before = 0;   // before this one, displayed later or never
    std::int64_t instant = 0;   // when
};

// A number a standby that took over gave to another message than the sequencer had.
struct NumberGivenTwice {
    std::uint64_t seq = 0;
    std::uint64_t firstLine = 0;  // the sequencer's message, by line
    std::string firstWord;
    std::uint64_t secondLine = 0;  // the standby's
    std::string secondWord;
};

// A user that displayed a number the standby's flush later declared void: it
// was down through the takeover, so nobody up held that message.
struct VoidDisplayed {
    int user = 0;
    std::uint64_t seq = 0;
    std::uint64_t line = 0;
    std::string word;
};

// What a standby's takeover did to the numbering, judged from the record.
struct TakeoverJudged {
    bool happened = false;
    std::vector<NumberGivenTwice> givenTwice;  // by number
    std::vector<VoidDisplayed> voidDisplayed;  // by user, then number
};

struct Verdict {
    int users = 0;
    Agreement agreement;
    TakeoverJudged takeover;
    Progress progress;
    // Sender order: every user displayed each sender's messages in the order they
    // were sent.
    OrderKept senderOrder;
    // Causal order: no user displayed a message before one it depends on, directly
    // or through others: the message it replies to, or one its sender had
    // displayed or sent before it. A dependency never displayed counts as
    // displayed after.
    OrderKept causalOrder;
    int runDecimals = 1;  // as the run's lines write its times
};

// The messages each user displayed, in display order: [u - 1] for User u, for users
// 1 .. max(info.users, the highest user with an event in the record).
std::vector<std::vector<std::uint64_t>> displayedByUser(const RunRecord& record);

Verdict judgeRun(const RunRecord& record);

// "User 2", "Users 1 and 3", "Users 1, 3 and 4".
std::string userList(const std::vector<int>& users);

// The takeover's part of the verdict: numbers given twice, and void numbers displayed.
TakeoverJudged judgeTakeover(const RunRecord& record);

// "Agreement held: ..." or "Agreement broken: at place 2 User 1 displayed message 2,
// User 2 message 3." A standby's takeover that gave a number twice says so first:
// "Agreement broken: number 3 was given to Lunch? by the sequencer and to Photo
// by the standby."; one whose void number a user displayed names that user.
std::string agreementSentence(const Verdict& verdict);
// "Progress complete: ..." or "Progress stopped: User 2 after 1 of 3 messages, ..."
std::string progressSentence(const Verdict& verdict);
// Both kinds of message never sent, in one list by line, cut to UnsentNamed.
UnsentList unsentMessages(const Progress& progress);
// "Not sent: reply No. 2 (User 1 never displayed message 1)."; empty when every
// message was sent.
std::string notSentSentence(const Verdict& verdict);
// "Sender order held: ..." or "Sender order broken: at 5.5 s User 2 displayed
// message 2 before message 1, both from User 1."
std::string senderOrderSentence(const Verdict& verdict);
// "Causal order held: ..." or "Causal order broken: at 3.0 s User 3 displayed
// message 2 before message 1, which it depends on."
std::string causalOrderSentence(const Verdict& verdict);

}  // namespace qvaro
