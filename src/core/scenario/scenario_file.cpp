// Reading a scenario file. A line is first scanned character by character: its
// fields are found and the first character that may not stand in a file (or the
// line-length limit) is noted as the point where reading stops. The fields are
// then read in order; a fault in them counts only when it lies before that
// point, so the error always names the first fault of the line.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/scenario/scenario_chars.h"
#include "core/scenario/scenario_file.h"
#include "core/scenario/setup_values.h"
#include "core/text/run_time.h"
#include "core/text/words.h"

namespace qvaro {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t MaxFields = 7;  // [re N] PAUSE SENDER TYPE CONTENT @...
constexpr std::size_t MaxDecimals = 9;

// A fault at a byte offset of the line.
struct Fault {
    std::size_t offset = 0;
    std::string expected;
    SenderFault sender = SenderFault::None;
};

struct Field {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

struct ScannedLine {
    bool comment = false;
    // Up to MaxFields fields and, when there are more, the start of the next one.
    std::array<Field, MaxFields + 1> fields{};
    std::size_t fieldCount = 0;
    // The first character that may not stand here, or the length limit.
    std::optional<Fault> stop;
};

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

std::string codePointName(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

std::string withThousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[at]);
    }
    return grouped;
}

// Finds the fields of a line (without its line feed) and where it stops being
// readable. Stops looking once a field beyond the last one a line may hold begins.
ScannedLine scanLine(std::string_view line) {
    ScannedLine scanned;
    const std::size_t limit = std::min(line.size(), MaxLineBytes);
    bool inField = false;
    std::size_t at = 0;
    while (at < limit) {
        std::size_t length = 1;
        char32_t codePoint = 0;
        const auto byte = static_cast<unsigned char>(line[at]);
        FileCharacter kind;
        // Plain ASCII word bytes are by far the most common: decide them here.
        if (byte > 0x20 && byte < 0x7F) {
            kind = FileCharacter::Word;
        } else {
            kind = classifyFileCharacter(line.substr(at), length, codePoint);
        }
        if (kind == FileCharacter::Nul) {
            scanned.stop = Fault{at, "expected text, found a NUL byte"};
            break;
        }
        if (kind == FileCharacter::Control) {
            scanned.stop =
                Fault{at, "expected text, found the control character " + codePointName(codePoint)};
            break;
        }
        if (kind == FileCharacter::InvalidUtf8) {
            scanned.stop = Fault{at, "expected UTF-8 text, found the byte " + hexByte(byte) +
                                         " that is not part of a valid UTF-8 character"};
            break;
        }
        if (kind == FileCharacter::Blank) {
            if (inField) {
                scanned.fields[scanned.fieldCount - 1].end = at;
                inField = false;
            }
        } else if (!inField && !scanned.comment) {
            if (scanned.fieldCount == 0 && byte == '#') {
                scanned.comment = true;  // only checked for its characters from here on
            } else {
                scanned.fields[scanned.fieldCount++] = Field{at, at};
                inField = true;
                // A field too many is a fault at its start: nothing after it matters.
                if (scanned.fieldCount > MaxFields) return scanned;
            }
        }
        at += length;
    }
    if (inField) scanned.fields[scanned.fieldCount - 1].end = std::min(at, line.size());
    if (!scanned.stop && line.size() > MaxLineBytes) {
        scanned.stop = Fault{MaxLineBytes, "expected the line to end here: a line holds at most " +
                                               withThousands(MaxLineBytes) + " bytes"};
    }
    return scanned;
}

// Keeps the earlier of two faults.
void keepFirst(std::optional<Fault>& first, std::optional<Fault> other) {
    if (other && (!first || other->offset < first->offset)) first = std::move(other);
}

std::optional<Fault> checkFieldSize(const Field& field) {
    if (field.size() <= MaxWordBytes) return std::nullopt;
    return Fault{field.begin + MaxWordBytes,
                 "expected the word to end here: a word holds at most " +
                     withThousands(MaxWordBytes) + " bytes"};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

const std::string GeneralPauseFault = "expected a pause in seconds (like 0, 2 or 2.5)";
const std::string TooLongPauseFault = "expected a pause of at most 86400 seconds (one day)";

// A pause in nanoseconds: digits, optionally a point and 1 to 9 more digits,
// at most MaxPauseSeconds. Faults are named in the order they stand in the text.
std::variant<std::int64_t, Fault> readPause(std::string_view text, std::size_t base) {
    if (text[0] == '-')
        return Fault{base, "expected a pause of 0 seconds or more, without a minus"};
    const std::string lower = asciiLower(text.substr(text[0] == '+' ? 1 : 0, 9));
    if (lower.starts_with("nan"))
        return Fault{base, "expected a pause in seconds (like 0, 2 or 2.5), not NaN"};
    if (lower == "inf" || lower == "infinity") return Fault{base, TooLongPauseFault};
    if (text[0] == '+') return Fault{base, "expected a pause without a plus (like 0, 2 or 2.5)"};
    if (text[0] == '.') return Fault{base, "expected a digit before the decimal point (like 0.5)"};

    std::size_t at = 0;
    std::int64_t seconds = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        // Past the limit the value no longer matters, only that it is too large.
        if (seconds <= MaxPauseSeconds) seconds = seconds * 10 + (text[at] - '0');
    }
    if (at == 0) return Fault{base, GeneralPauseFault};
    std::size_t point = std::string_view::npos;
    std::size_t decimals = 0;
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        point = at++;
        for (; at < text.size() && isDigit(text[at]); ++at, ++decimals) {
            if (decimals < MaxDecimals) fraction = fraction * 10 + (text[at] - '0');
        }
    }
    if (at < text.size()) return Fault{base, GeneralPauseFault};
    for (std::size_t d = decimals; d < MaxDecimals; ++d) fraction *= 10;
    if (seconds > MaxPauseSeconds || (seconds == MaxPauseSeconds && fraction > 0))
        return Fault{base, TooLongPauseFault};
    if (point != std::string_view::npos && decimals == 0)
        return Fault{base + point, "expected a digit after the decimal point (like 2.5)"};
    if (decimals > MaxDecimals)
        return Fault{base + point + 1 + MaxDecimals,
                     "expected at most 9 decimals (a pause is kept to the nanosecond)"};
    return seconds * NanosPerSecond + fraction;
}

// The pause of a message or crash line, read by readPause and checked against
// the lines before it: 0 on the first line that is timed (`firstFault` then
// says why), and all pauses together within MaxScenarioSeconds.
std::optional<Fault> readLinePause(std::string_view text, const Field& field,
                                   std::optional<std::string> firstFault, std::int64_t elapsed,
                                   std::int64_t& pause) {
    std::optional<Fault> found;
    auto pauseRead = readPause(text, field.begin);
    if (auto* pauseFault = std::get_if<Fault>(&pauseRead)) {
        found = std::move(*pauseFault);
    } else {
        pause = std::get<std::int64_t>(pauseRead);
        if (firstFault && pause != 0) {
            found = Fault{field.begin, std::move(*firstFault)};
        } else if (pause > MaxScenarioSeconds * NanosPerSecond - elapsed) {
            found = Fault{field.begin,
                          "expected a shorter pause: all pauses together may come to at most " +
                              withThousands(MaxScenarioSeconds / 86400) + " days"};
        }
    }
    keepFirst(found, checkFieldSize(field));
    return found;
}

// The @ field: one plan per user, trailing Drawn plans left out.
std::variant<std::vector<CopyPlan>, Fault> readCopyPlans(std::string_view text, std::size_t base,
                                                         int users) {
    const std::string elementFault =
        "expected a delay of 0 to 4 whole seconds or x (a lost copy) for each user, like @4,0,x";
    if (text.find_first_not_of(',', 1) == std::string_view::npos)
        return Fault{base, "expected at least one delay after @ (like @4,0,2)"};
    std::vector<CopyPlan> plans;
    std::size_t begin = 1;
    for (std::size_t index = 0;; ++index) {
        std::size_t end = text.find(',', begin);
        if (end == std::string_view::npos) end = text.size();
        if (index >= static_cast<std::size_t>(std::max(users, 0))) {
            return Fault{base + begin, "expected at most " + std::to_string(std::max(users, 0)) +
                                           (users == 1 ? " delay" : " delays") +
                                           " after @, one per user"};
        }
        const std::string_view element = text.substr(begin, end - begin);
        CopyPlan plan;
        if (element.empty()) {
            plan.kind = CopyPlan::Kind::Drawn;
        } else if (element == "x" || element == "X") {
            plan.kind = CopyPlan::Kind::Lost;
        } else if (element.size() == 1 && element[0] >= '0' && element[0] <= '4') {
            plan.kind = CopyPlan::Kind::Fixed;
            plan.extraSeconds = element[0] - '0';
        } else {
            return Fault{base + begin, elementFault};
        }
        plans.push_back(plan);
        if (end == text.size()) break;
        begin = end + 1;
    }
    while (!plans.empty() && plans.back().kind == CopyPlan::Kind::Drawn) plans.pop_back();
    return plans;
}

// A sender: main, or u1 to u9 with an optional +D (the random part of the
// uplink's delay, 0 to 4 s), in any letter case.
struct Sender {
    int user = 0;
    int uplinkExtra = -1;
};

// Whether the field names a sender rather than a type.
bool looksLikeSender(std::string_view text) {
    const std::string lower = asciiLower(text.substr(0, 4));
    return lower == "main" || (lower.size() >= 2 && lower[0] == 'u' && isDigit(lower[1]));
}

std::variant<Sender, Fault> readSender(std::string_view text, std::size_t base, int users) {
    if (asciiLower(text) == "main") return Sender{};
    const std::string mainFault = "expected main alone: Main hands its messages over at once";
    if (asciiLower(text.substr(0, 4)) == "main") return Fault{base, mainFault};
    const std::size_t plus = text.find('+');
    const std::string_view number =
        text.substr(1, plus == std::string_view::npos ? plus : plus - 1);
    const int highest = std::clamp(users, 1, MaxUserCount);
    const Fault range{base, senderExpected(SenderFault::Sender, highest), SenderFault::Sender};
    if (number.size() != 1 || number[0] < '1' || number[0] > '9') return range;
    Sender sender{number[0] - '0', -1};
    if (sender.user > highest) return range;
    if (plus != std::string_view::npos) {
        const std::string_view extra = text.substr(plus + 1);
        if (extra.size() != 1 || extra[0] < '0' || extra[0] > '4')
            return Fault{base + plus + 1,
                         "expected the uplink's extra delay after +: 0 to 4 whole seconds"};
        sender.uplinkExtra = extra[0] - '0';
    }
    return sender;
}

std::optional<std::string> readType(std::string_view text) {
    const std::string lower = lowerCaseWord(text);
    for (const char* type : {"text", "image", "video"}) {
        if (lower == type) return std::string(type);
    }
    return std::nullopt;
}

// Reads the fields of one message line; the first fault before `stopAt`, if any.
// `spans`, when given, receives where the fields stand in the line.
std::optional<Fault> readMessage(std::string_view line, std::size_t lineNumber,
                                 const ScannedLine& scanned, bool first, int users,
                                 std::int64_t& elapsed, Scenario& scenario, MessageSpans* spans) {
    const auto text = [&](std::size_t index) {
        const Field& field = scanned.fields[index];
        return line.substr(field.begin, field.size());
    };
    const auto fault = [](std::size_t offset, std::string expected) {
        return std::optional<Fault>(Fault{offset, std::move(expected)});
    };
    std::optional<Fault> found;

    // PAUSE
    std::int64_t pause = 0;
    found = readLinePause(
        text(0), scanned.fields[0],
        first ? std::optional<std::string>(
                    "expected 0 as the first message's pause (nothing comes before it)")
              : std::nullopt,
        elapsed, pause);
    if (found) return found;

    // SENDER, when the field after the pause names one
    std::size_t next = 1;
    Sender sender;
    if (scanned.fieldCount >= 2 && looksLikeSender(text(1))) {
        auto senderRead = readSender(text(1), scanned.fields[1].begin, users);
        if (auto* senderFault = std::get_if<Fault>(&senderRead)) {
            found = std::move(*senderFault);
        } else {
            sender = std::get<Sender>(senderRead);
        }
        keepFirst(found, checkFieldSize(scanned.fields[1]));
        if (found) return found;
        next = 2;
    }

    // TYPE
    if (scanned.fieldCount < next + 1)
        return fault(scanned.fields[next - 1].end,
                     next == 1 ? "expected a message type (text, image or video) after the pause"
                               : "expected a message type (text, image or video) after the sender");
    const Field& typeField = scanned.fields[next];
    std::optional<std::string> type = readType(text(next));
    if (!type) found = fault(typeField.begin, "expected a message type: text, image or video");
    keepFirst(found, checkFieldSize(typeField));
    if (found) return found;

    // CONTENT, taken as written, unless it is the last field and has the form of
    // an @ field: then it is the @ field of a message without content.
    std::string content;
    std::size_t planIndex = next + 2;
    if (scanned.fieldCount >= next + 2) {
        if (auto tooLong = checkFieldSize(scanned.fields[next + 1])) return tooLong;
        if (scanned.fieldCount == next + 2 && isAtField(text(next + 1))) {
            planIndex = next + 1;
        } else {
            content = std::string(text(next + 1));
        }
    }

    // @D1,D2,...
    std::vector<CopyPlan> plans;
    if (scanned.fieldCount >= planIndex + 1) {
        const Field& planField = scanned.fields[planIndex];
        if (line[planField.begin] != '@') {
            found = fault(planField.begin,
                          "expected the line to end after one word of content "
                          "(or an @ field like @4,0,2)");
        } else {
            // "@" alone fixes no delay.
            std::variant<std::vector<CopyPlan>, Fault> planRead = std::vector<CopyPlan>{};
            if (text(planIndex) != "@")
                planRead = readCopyPlans(text(planIndex), planField.begin, users);
            if (auto* planFault = std::get_if<Fault>(&planRead)) {
                found = std::move(*planFault);
            } else {
                plans = std::move(std::get<std::vector<CopyPlan>>(planRead));
                const bool loses = std::any_of(plans.begin(), plans.end(), [](const CopyPlan& p) {
                    return p.kind == CopyPlan::Kind::Lost;
                });
                if (loses && scenario.firstLoss.line == 0)
                    scenario.firstLoss = FilePlace{lineNumber, planField.begin + 1};
            }
        }
        keepFirst(found, checkFieldSize(planField));
        if (found) return found;
    }
    if (scanned.fieldCount > planIndex + 1)
        return fault(scanned.fields[planIndex + 1].begin,
                     "expected the line to end after the @ field");

    if (spans != nullptr) {
        const auto span = [&](std::size_t index) {
            return TextSpan{scanned.fields[index].begin, scanned.fields[index].end};
        };
        *spans = MessageSpans{};
        spans->fieldsEnd = scanned.fields[scanned.fieldCount - 1].end;
        if (next == 2) spans->sender = span(1);
        spans->type = span(next);
        if (planIndex == next + 2 && scanned.fieldCount >= next + 2) spans->word = span(next + 1);
        if (scanned.fieldCount >= planIndex + 1) spans->plans = span(planIndex);
    }

    elapsed += pause;
    MessagesQueue message{IncomingMessage{std::move(content), std::move(*type)}, pause, elapsed};
    message.sender = sender.user;
    message.uplinkExtra = sender.uplinkExtra;
    scenario.messages.push_back(std::move(message));
    scenario.senderPlaces.push_back(next == 2 && sender.user > 0
                                        ? FilePlace{lineNumber, scanned.fields[1].begin + 1}
                                        : FilePlace{});
    scenario.copies.push_back(std::move(plans));
    return std::nullopt;
}

// A reply: "re N" and then a message line from a user, sent its pause after
// that user displays message N (an earlier one).
std::optional<Fault> readReply(std::string_view line, std::size_t lineNumber,
                               const ScannedLine& scanned, int users, std::int64_t& elapsed,
                               Scenario& scenario, MessageSpans* spans) {
    const std::size_t earlier = scenario.messages.size();
    if (earlier == 0) {
        return Fault{scanned.fields[0].begin,
                     "expected a message before the first reply: re N answers message N"};
    }
    const std::string range = "1 to " + std::to_string(earlier);
    if (scanned.fieldCount < 2)
        return Fault{scanned.fields[0].end,
                     "expected the number of the message answered (" + range + ") after re"};
    const Field& numberField = scanned.fields[1];
    const std::string_view number = line.substr(numberField.begin, numberField.size());
    std::uint64_t answered = 0;
    bool digits = !number.empty() && number.size() <= 19;
    for (const char c : number) {
        digits = digits && isDigit(c);
        if (digits) answered = answered * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!digits || answered < 1 || answered > earlier) {
        return Fault{numberField.begin,
                     "expected the number of an earlier message (" + range + ") after re"};
    }
    if (scanned.fieldCount < 4)
        return Fault{numberField.end, "expected a pause, a sender and a type after re N"};
    ScannedLine rest;
    for (std::size_t k = 2; k < scanned.fields.size(); ++k) rest.fields[k - 2] = scanned.fields[k];
    rest.fieldCount = scanned.fieldCount - 2;
    // A reply's pause runs from a display, so it leaves the others' timestamps alone.
    const std::int64_t before = elapsed;
    if (auto fault = readMessage(line, lineNumber, rest, false, users, elapsed, scenario, spans))
        return fault;
    elapsed = before;
    MessagesQueue& reply = scenario.messages.back();
    if (reply.sender == 0) {
        scenario.messages.pop_back();
        scenario.copies.pop_back();
        scenario.senderPlaces.pop_back();
        return Fault{rest.fields[1].begin, senderExpected(SenderFault::Replier, users),
                     SenderFault::Replier};
    }
    reply.timestamp = before;
    reply.replyTo = answered;
    return std::nullopt;
}

// Which processes are down while a file is read, so that only a process that is
// up crashes and only a user that is down restarts. Index 0 is the sequencer.
struct ProcessStates {
    std::array<std::size_t, MaxUserCount + 1> downSince{};  // the line of its crash, 0 when up
    std::array<std::size_t, MaxUserCount + 1> upSince{};    // the line of its last restart
};

// What the word after a crash line's pause says happens.
std::optional<ProcessFault::Kind> readFaultKind(std::string_view word) {
    const std::string lower = lowerCaseWord(word);
    if (lower == "crash") return ProcessFault::Kind::Crash;
    if (lower == "restart") return ProcessFault::Kind::Restart;
    return std::nullopt;
}

// "u2", "the sequencer".
std::string fileProcessName(int process) {
    return process == SequencerProcess ? std::string("the sequencer")
                                       : std::string("u").append(std::to_string(process));
}

// Reads a crash line, PAUSE crash|restart PROCESS, whose second field is known to
// be crash or restart; the first fault, if any.
std::optional<Fault> readFaultLine(std::string_view line, std::size_t lineNumber,
                                   const ScannedLine& scanned, bool first, int users, bool standby,
                                   std::int64_t& elapsed, ProcessStates& states,
                                   Scenario& scenario) {
    const auto text = [&](std::size_t index) {
        const Field& field = scanned.fields[index];
        return line.substr(field.begin, field.size());
    };
    const ProcessFault::Kind kind = *readFaultKind(text(1));
    const bool crash = kind == ProcessFault::Kind::Crash;

    // PAUSE
    std::int64_t pause = 0;
    std::optional<std::string> firstFault;
    if (first) {
        firstFault = std::string("expected 0 as the first ") + (crash ? "crash" : "restart") +
                     "'s pause (nothing comes before it)";
    }
    if (auto found = readLinePause(text(0), scanned.fields[0], firstFault, elapsed, pause))
        return found;

    // PROCESS: u1 to uN, or the sequencer for a crash.
    const int highest = std::clamp(users, 1, MaxUserCount);
    const SenderFault which = crash ? SenderFault::Crashed : SenderFault::Restarted;
    if (scanned.fieldCount < 3)
        return Fault{scanned.fields[1].end, senderExpected(which, highest), which};
    const Field& processField = scanned.fields[2];
    const std::string_view named = text(2);
    int process = -1;
    if (lowerCaseWord(named) == "sequencer") {
        if (!crash) {
            return Fault{processField.begin,
                         "expected a restart of a user: the sequencer does not come back once it "
                         "has crashed"};
        }
        process = SequencerProcess;
    } else if (lowerCaseWord(named) == "standby") {
        // A lesson shows one takeover, by a standby that stays up. Said without
        // the users' range, which the users in force may change after this reading.
        return Fault{processField.begin,
                     crash ? "expected a user or the sequencer after crash: a standby does not "
                             "crash, it takes over once"
                           : "expected a user after restart: a standby does not crash, so it "
                             "does not restart"};
    } else if (named.size() == 2 && (named[0] == 'u' || named[0] == 'U') && named[1] >= '1' &&
               named[1] - '0' <= highest) {
        process = named[1] - '0';
    } else {
        return Fault{processField.begin, senderExpected(which, highest), which};
    }
    const auto index = static_cast<std::size_t>(process);
    if (crash && states.downSince[index] != 0) {
        std::string expected =
            "expected a crash of a process that is up: " + fileProcessName(process) +
            " is down since line " + std::to_string(states.downSince[index]);
        // The standby that took over is the sequencer now, and it does not crash.
        if (process == SequencerProcess && standby) expected += ": a standby takes over once";
        return Fault{processField.begin, std::move(expected)};
    }
    if (!crash && states.downSince[index] == 0) {
        std::string expected =
            "expected a restart of a user that is down: " + fileProcessName(process) + " is up";
        if (states.upSince[index] != 0)
            expected.append(" since line ").append(std::to_string(states.upSince[index]));
        return Fault{processField.begin, std::move(expected)};
    }
    if (scanned.fieldCount > 3)
        return Fault{scanned.fields[3].begin, "expected the line to end after the process"};

    if (crash) {
        states.downSince[index] = lineNumber;
    } else {
        states.downSince[index] = 0;
        states.upSince[index] = lineNumber;
    }
    elapsed += pause;
    scenario.faults.push_back(ProcessFault{kind, process, pause, scenario.messages.size()});
    scenario.faultPlaces.push_back(FilePlace{lineNumber, processField.begin + 1});
    return std::nullopt;
}

// "seed, users, loss, recover or resend-after".
std::string setupNameList() {
    std::string list;
    const std::size_t count = std::size(SetupOptionNames);
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) list += k + 1 == count ? " or " : ", ";
        list += SetupOptionNames[k];
    }
    return list;
}

// Whether a line before the first message is meant as a setup line: its first word
// begins with a letter and is neither a message type nor crash or restart (a line
// without its pause) nor a pause spelt in letters ("nan", "inf").
bool meantAsSetup(std::string_view word) {
    const char first = word[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    if (readType(word) || readFaultKind(word)) return false;
    const std::string lower = asciiLower(word.substr(0, 3));
    return lower != "nan" && lower != "inf";
}

// Reads a setup line: NAME [VALUE], the value checked as the command line would.
std::optional<Fault> readSetup(std::string_view line, const ScannedLine& scanned,
                               std::size_t lineNumber, std::vector<SetupLine>& setup) {
    const Field& nameField = scanned.fields[0];
    const std::string_view name = line.substr(nameField.begin, nameField.size());
    if (!isSetupOption(name)) {
        return Fault{nameField.begin, "expected a setup line (" + setupNameList() +
                                          ") or a message line that begins with its pause"};
    }
    for (const SetupLine& earlier : setup) {
        if (earlier.name == name) {
            return Fault{nameField.begin, "expected each setting once: " + std::string(name) +
                                              " is set on line " + std::to_string(earlier.line)};
        }
    }
    const bool takesValue = setupTakesValue(name);
    const std::size_t fieldsWanted = takesValue ? 2 : 1;
    if (scanned.fieldCount > fieldsWanted) {
        const Field& extra = scanned.fields[fieldsWanted];
        return Fault{extra.begin,
                     takesValue ? "expected the line to end after the value of " + std::string(name)
                                : "expected the line to end after " + std::string(name) +
                                      " (it takes no value)"};
    }
    if (takesValue && scanned.fieldCount < 2)
        return Fault{nameField.end, "expected a value after " + std::string(name)};
    SetupLine read{std::string(name), {}, lineNumber, nameField.begin + 1, nameField.begin + 1};
    if (takesValue) {
        const Field& valueField = scanned.fields[1];
        if (auto tooLong = checkFieldSize(valueField)) return tooLong;
        read.value = std::string(line.substr(valueField.begin, valueField.size()));
        read.valueColumn = valueField.begin + 1;
        if (const auto expected = checkSetupValue(name, read.value))
            return Fault{valueField.begin, "expected " + *expected};
    }
    setup.push_back(std::move(read));
    return std::nullopt;
}

// Notes where the line just read stands when it was a message, crash or setup
// line; `lineStart` and `lineEnd` (past its line feed) count from the start of
// the text.
void noteSpans(ScenarioLayout& layout, const Scenario& scenario, std::size_t setupLines,
               const ScannedLine& scanned, const MessageSpans& spans, std::size_t lineStart,
               std::size_t lineEnd) {
    const auto placed = [lineStart](TextSpan span) {
        return span.empty() ? TextSpan{} : TextSpan{lineStart + span.begin, lineStart + span.end};
    };
    if (layout.faultLines.size() < scenario.faults.size()) {
        layout.faultLines.push_back(lineStart);
    } else if (layout.messages.size() < scenario.messages.size()) {
        layout.messages.push_back(MessageSpans{lineStart, lineStart + spans.fieldsEnd,
                                               placed(spans.sender), placed(spans.type),
                                               placed(spans.word), placed(spans.plans)});
    } else if (layout.setup.size() < setupLines) {
        const auto placedField = [&](std::size_t index) {
            return placed(TextSpan{scanned.fields[index].begin, scanned.fields[index].end});
        };
        layout.setup.push_back(SetupSpans{lineStart, lineEnd, placedField(0),
                                          scanned.fieldCount > 1 ? placedField(1) : TextSpan{}});
    }
}

}  // namespace

bool isAtField(std::string_view field) {
    return field.starts_with('@') &&
           field.find_first_not_of("0123456789xX,", 1) == std::string_view::npos;
}

std::string senderExpected(SenderFault fault, int users) {
    users = std::clamp(users, 1, MaxUserCount);
    const std::string range = "u1 to u" + std::to_string(users) + " (the run has " +
                              std::to_string(users) + (users == 1 ? " user)" : " users)");
    switch (fault) {
        case SenderFault::Replier:
            return "expected a user who replies, from " + range + ": Main displays nothing";
        case SenderFault::Crashed:
            return "expected a process after crash: " + range + " or sequencer";
        case SenderFault::Restarted:
            return "expected a user after restart: " + range;
        case SenderFault::None:
        case SenderFault::Sender:
            break;
    }
    return "expected a sender from " + range + " or main";
}

std::optional<ScenarioError> checkSenders(const Scenario& scenario, int users) {
    const auto faultAbove = [&](std::size_t f) -> std::optional<ScenarioError> {
        const ProcessFault& fault = scenario.faults[f];
        if (fault.process <= users) return std::nullopt;
        const FilePlace place =
            f < scenario.faultPlaces.size() ? scenario.faultPlaces[f] : FilePlace{};
        const SenderFault which =
            fault.kind == ProcessFault::Kind::Crash ? SenderFault::Crashed : SenderFault::Restarted;
        return ScenarioError{place.line, place.column, senderExpected(which, users), which};
    };
    // Faults stand among the messages by their places: fault f before message `after`.
    std::size_t f = 0;
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        for (; f < scenario.faults.size() && scenario.faults[f].after <= k; ++f) {
            if (auto error = faultAbove(f)) return error;
        }
        const int sender = scenario.messages[k].sender;
        if (sender <= users) continue;
        const FilePlace place =
            k < scenario.senderPlaces.size() ? scenario.senderPlaces[k] : FilePlace{};
        // Main cannot reply: a reply's sender is a user.
        const SenderFault fault =
            scenario.messages[k].replyTo != 0 ? SenderFault::Replier : SenderFault::Sender;
        return ScenarioError{place.line, place.column, senderExpected(fault, users), fault};
    }
    for (; f < scenario.faults.size(); ++f) {
        if (auto error = faultAbove(f)) return error;
    }
    return std::nullopt;
}

std::variant<Scenario, ScenarioError> parseScenario(std::string_view text, int users,
                                                    std::vector<SetupLine>* setupOut,
                                                    ScenarioLayout* layout) {
    std::size_t markSize = 0;
    if (text.starts_with(ByteOrderMark)) {
        markSize = ByteOrderMark.size();
        text.remove_prefix(markSize);
    }
    if (layout != nullptr) *layout = ScenarioLayout{};
    MessageSpans spans;
    MessageSpans* const spansOut = layout != nullptr ? &spans : nullptr;
    Scenario scenario;
    std::vector<SetupLine> setup;
    ProcessStates states;
    std::int64_t elapsed = 0;
    std::size_t lineNumber = 1;
    std::size_t lineStart = 0;
    while (true) {
        const void* lineFeed = std::memchr(text.data() + lineStart, '\n', text.size() - lineStart);
        const std::size_t lineEnd =
            lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text.data())
                     : text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);

        const ScannedLine scanned = scanLine(line);
        std::optional<Fault> readFault;
        if (!scanned.comment && scanned.fieldCount > 0) {
            const std::string_view first =
                line.substr(scanned.fields[0].begin, scanned.fields[0].size());
            // The first message or crash line ends the setup lines and has pause 0.
            const bool timed = !scenario.messages.empty() || !scenario.faults.empty();
            if (asciiLower(first) == "re") {
                readFault =
                    readReply(line, lineNumber, scanned, users, elapsed, scenario, spansOut);
            } else if (!timed && meantAsSetup(first)) {
                readFault = readSetup(line, scanned, lineNumber, setup);
            } else if (isSetupOption(first)) {
                const bool crashFirst =
                    !scenario.faults.empty() && scenario.faults.front().after == 0;
                readFault =
                    Fault{scanned.fields[0].begin,
                          "expected " + std::string(first) + " before the first " +
                              (crashFirst ? "crash" : "message") + ": setup lines come first"};
            } else if (scanned.fieldCount >= 2 &&
                       readFaultKind(
                           line.substr(scanned.fields[1].begin, scanned.fields[1].size()))) {
                const bool standby =
                    std::any_of(setup.begin(), setup.end(),
                                [](const SetupLine& read) { return read.name == "standby"; });
                readFault = readFaultLine(line, lineNumber, scanned, !timed, users, standby,
                                          elapsed, states, scenario);
            } else {
                readFault = readMessage(line, lineNumber, scanned, !timed, users, elapsed, scenario,
                                        spansOut);
            }
        }
        // A fault at or after the stop is only a consequence of it.
        const Fault* fault = nullptr;
        if (readFault && (!scanned.stop || readFault->offset < scanned.stop->offset)) {
            fault = &*readFault;
        } else if (scanned.stop) {
            fault = &*scanned.stop;
        }
        if (fault) {
            if (setupOut != nullptr) *setupOut = std::move(setup);
            return ScenarioError{lineNumber, fault->offset + 1, fault->expected, fault->sender};
        }

        if (layout != nullptr) {
            noteSpans(*layout, scenario, setup.size(), scanned, spans, markSize + lineStart,
                      markSize + lineEnd + (lineFeed ? 1 : 0));
        }

        if (!lineFeed) {
            if (layout != nullptr) layout->readToEnd = true;
            if (setupOut != nullptr) *setupOut = std::move(setup);
            if (scenario.messages.empty()) {
                return ScenarioError{lineNumber, line.size() + 1,
                                     "expected at least one message line, like \"0 text Hello\""};
            }
            return scenario;
        }
        lineStart = lineEnd + 1;
        ++lineNumber;
    }
}

}  // namespace qvaro
