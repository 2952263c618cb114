#pragma once
// Scenario files: one message a line, "PAUSE TYPE [CONTENT [@D1,D2,...]]", and
// crash lines, "PAUSE crash u2", that take a process down or bring it back.
// Reading checks everything and names the first fault by line and column;
// writing gives a text that reads back to the same scenario.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/copy_plan.h"
#include "core/scenario/messages.h"
#include "core/scenario/process_fault.h"

namespace qvaro {

// Where something stands in a file, both from 1.
struct FilePlace {
    std::size_t line = 0;
    std::size_t column = 0;
};

struct Scenario {
    std::vector<MessagesQueue> messages;
    // copies[k][u]: the plan of message k's copy to user u + 1; shorter (or empty)
    // lists leave the remaining copies drawn. Same length as messages.
    std::vector<std::vector<CopyPlan>> copies;
    // The crash and restart lines, in the order of the file.
    std::vector<ProcessFault> faults;
    // Read from a file: where each fault's process is named, by fault.
    std::vector<FilePlace> faultPlaces;
    // Read from a file: where each message's sender is named (0, 0 for Main's lines).
    std::vector<FilePlace> senderPlaces;
    // Read from a file: where the first @ field that loses a copy stands (0, 0 for none).
    FilePlace firstLoss;
    // Two scenarios are the same when their messages, plans and faults are.
    bool operator==(const Scenario& other) const {
        return messages == other.messages && copies == other.copies && faults == other.faults;
    }
};

// A setup line of a file: a long option and its value, before the first message
// ("seed 7", "users 5", "recover").
struct SetupLine {
    std::string name;
    std::string value;            // empty for a flag
    std::size_t line = 0;         // where the line stands in the file it was read from, from 1
    std::size_t valueColumn = 0;  // from 1; the name's column for a flag
    std::size_t nameColumn = 0;   // from 1
    bool operator==(const SetupLine& other) const {
        return name == other.name && value == other.value;
    }
};

// A stretch of a file's text in bytes from its start, a byte-order mark counted;
// empty for a field the line does not hold.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
};

// Where a message line and its fields stand, for editing a lesson in place.
struct MessageSpans {
    std::size_t lineStart = 0;
    std::size_t fieldsEnd = 0;  // the end of the line's last field
    TextSpan sender;            // empty without a sender field (Main's line)
    TextSpan type;
    TextSpan word;   // empty without a word
    TextSpan plans;  // the @ field, empty without one
};

// Where a setup line and its fields stand.
struct SetupSpans {
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;  // past its line feed, or the end of the text
    TextSpan name;
    TextSpan value;  // empty for a flag
};

// Where the lines of a text read stand: one entry per message, crash and setup
// line read, in the order of the text.
struct ScenarioLayout {
    std::vector<MessageSpans> messages;
    std::vector<SetupSpans> setup;
    std::vector<std::size_t> faultLines;  // where each crash or restart line starts
    // Every line was read: always so for a scenario, and for a text whose only
    // fault is that it holds no message line.
    bool readToEnd = false;
};

// What a fault at a sender concerns, so that its words can give the run's own range
// once the run's number of users is known.
enum class SenderFault : std::uint8_t {
    None,       // not a sender's fault
    Sender,     // a sender outside u1 to uN
    Replier,    // a reply's sender: a user from u1 to uN, never Main
    Crashed,    // the process after crash: u1 to uN or sequencer
    Restarted,  // the user after restart: u1 to uN
};

struct ScenarioError {
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // from 1, in bytes (a byte-order mark not counted)
    std::string expected;    // e.g. "expected a pause of at most 86400 seconds (one day)"
    SenderFault sender = SenderFault::None;
};

// What a sender's fault expects in a run of `users` users: "expected a sender from
// u1 to u3 (the run has 3 users) or main", for a reply a user alone; and the same
// for the process of a crash line ("expected a process after crash: u1 to u3 (the
// run has 3 users) or sequencer").
std::string senderExpected(SenderFault fault, int users);

// Whether a field has the form of an @ field: "@" and then only digits, x, X and
// commas ("@", "@4,0,x", "@,,3"). "@" alone fixes no delay.
bool isAtField(std::string_view field);

// Limits of the format.
inline constexpr std::int64_t MaxPauseSeconds = 86400;
inline constexpr std::size_t MaxWordBytes = 65536;
inline constexpr std::size_t MaxLineBytes = 1024 * 1024;

// All pauses of a scenario together: 100,000 days, so that the running sum in
// the timestamps, and a delay added to it, stays far from the int64 limit.
inline constexpr std::int64_t MaxScenarioSeconds = 100000 * MaxPauseSeconds;

// Reads a whole file's text. `users` bounds the numbers of an @ field, of the
// senders and of the processes of crash lines; `setup`, when given, receives the
// setup lines (those read before a fault too).
//
// What a file may hold (see scenario_file.cpp for the details):
// - UTF-8 text without NUL or other control characters but the blanks; an
//   optional byte-order mark first; LF or CR LF line ends. Blank lines and lines
//   whose first word begins with '#' are skipped. Fields are separated by the
//   blanks of the answer reader (isAnswerBlank); a line holds at most
//   MaxLineBytes bytes (its LF not counted), a field at most MaxWordBytes.
// - Setup lines, before the first message or crash line only: NAME [VALUE],
//   NAME one of SetupOptionNames, VALUE what the long option takes on the
//   command line (nothing for a flag); each name at most once.
// - Message lines, PAUSE TYPE [CONTENT [@D1,D2,...]]:
// - PAUSE: digits, optionally '.' and 1 to 9 more digits ("0", "2", "2.5",
//   "0.001", "007"); no sign, exponent, "nan", "inf", ".5" or "5."; at most
//   86400; 0 on the first message or crash line; all pauses together at most
//   MaxScenarioSeconds.
// - TYPE: text, image or video in any letter case (as the dialogue folds it).
// - CONTENT: any word, taken byte for byte; absent means the empty word. A last
//   field in the form of an @ field (isAtField) is the @ field, the word then
//   empty; a word in that form is followed by an @ field ("@" alone fixes none).
// - @D1,D2,...: one element per user in order: 0 to 4 (Fixed), x or X (Lost), or
//   nothing (Drawn, so "@,,3" fixes only user 3's copy). At least one element
//   is not empty; at most `users` elements.
// - Crash lines, PAUSE crash uN, PAUSE restart uN or PAUSE crash sequencer (the
//   words and the u in any letter case): a user goes down or comes back, or the
//   sequencer goes down for good. PAUSE is read as a message's and the line is
//   timed as a message sent at its place: its pause runs from the line before it
//   that is not a reply, and the next line's from it. Only a process that is up
//   crashes and only a user that is down restarts.
// The result has one copies entry per message, without trailing Drawn plans;
// timestamps are the sum of the pauses so far, crash lines' included
// (nanoseconds since the start). A crash line gives a fault, after the messages
// before it; a message's waitDuration is its own line's pause.
// Errors name the first fault; `expected` begins with "expected".
// `layout`, when given, receives where the lines read stand (those read before a
// fault too).
std::variant<Scenario, ScenarioError> parseScenario(std::string_view text, int users,
                                                    std::vector<SetupLine>* setup = nullptr,
                                                    ScenarioLayout* layout = nullptr);

// The first line, in the order of the file, whose sender or crashed or restarted
// user is above `users`, as the file error at that user; none when every user
// named takes part in the run.
std::optional<ScenarioError> checkSenders(const Scenario& scenario, int users);

// The scenario as a file's text, LF line ends: the setup lines (their names and
// values), a comment header, then one line per message with the shortest exact
// pause ("0", "2.5", "0.001") and an @ field up to its last plan that is not
// Drawn, and each fault at its place as "2 crash u2", "3 restart u2" or
// "4 crash sequencer". Whatever the format cannot hold is changed as
// sanitiseForFile does; faults are written as they are otherwise, so they must
// make sense as those read from a file do (only an up process crashes, only a
// down user restarts).
// Timestamps are not written. Plans for more users than the reader is given
// make the file unreadable: keep them to the run's users. A word in the form of
// an @ field is followed by an @ field ("@" alone for no fixed delay).
std::string formatScenario(const Scenario& scenario, const std::vector<SetupLine>& setup);
// The same with one setup line, "seed N", when there is a seed.
std::string formatScenario(const Scenario& scenario, std::optional<std::uint64_t> seed);

// A typed scenario made fit for the format: pauses below 0 become 0 and above
// 86400 s become 86400 s (the first one 0, and the sum kept to
// MaxScenarioSeconds); in a word each invalid UTF-8 byte, control character (C0,
// DEL, C1) and blank becomes U+FFFD, and the word is then cut to 65,536 bytes on
// a character boundary; a type that is none of the three words is folded like
// the dialogue does, or saved as "text"; fixed delays are kept to 0 to 4 s and
// copies get one (trimmed) list per message. Faults' pauses are kept like
// messages' (the first line's 0, whether message or fault); a fault placed
// after more messages than there are goes after the last, and faults are kept in
// the order of their places.
// Timestamps are kept as they are. `notes` gets one short reason per kind of
// change made ("a pause below 0 s was saved as 0 s"), none when nothing changed.
Scenario sanitiseForFile(const Scenario& scenario, std::vector<std::string>& notes);

}  // namespace qvaro
