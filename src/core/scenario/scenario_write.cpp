// Writing a scenario file, and making a typed scenario fit for one first.

#include <algorithm>
#include <array>

#include "core/scenario/scenario_chars.h"
#include "core/scenario/scenario_file.h"
#include "core/text/decimal.h"
#include "core/text/run_time.h"
#include "core/text/words.h"

namespace qvaro {

namespace {

// Turns a scenario into the text of a scenario file, first changing values the format cannot hold
// into ones it can. Formatting and sanitising both go through fitScenario, which walks messages
// and faults in file order and hands words, types, pauses and plans to small helpers. The helpers
// raise flags in a shared Changes array: sanitiseForFile turns these into notes, while
// formatScenario drops them. The appending helpers check no ranges themselves, so they must be
// given the fitted scenario and not the caller's.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// The kinds of change sanitising can make, in the order their notes are given.
enum Change : std::size_t {
    FirstPauseNotZero,
    FirstFaultPauseNotZero,
    PauseBelowZero,
    PauseAboveDay,
    PausesTooLong,
    InvalidUtf8InWord,
    ControlInWord,
    BlankInWord,
    WordTooLong,
    UnknownType,
    TypeNotLowerCase,
    DelayOutOfRange,
    // Must stay last: it sizes both the flags and the notes.
    ChangeCount
};

// Indexed by Change, so the two lists must keep the same order. A new kind without its text here
// would still compile and give an empty note.
constexpr std::array<std::string_view, ChangeCount> ChangeNotes = {
    "the first message's pause was saved as 0 s",
    "the first crash's pause was saved as 0 s",
    "a pause below 0 s (the clock was set back) was saved as 0 s",
    "a pause above 86400 s (one day) was saved as 86400 s",
    "pauses beyond 100,000 days in all were shortened",
    "bytes that are not UTF-8 text were saved as \xEF\xBF\xBD (U+FFFD)",
    "control characters in a word were saved as \xEF\xBF\xBD (U+FFFD)",
    "blanks inside a word were saved as \xEF\xBF\xBD (U+FFFD)",
    "a word longer than 65,536 bytes was cut to 65,536 bytes",
    "a message type other than text, image or video was saved as text",
    "a message type was saved in lower case",
    "a fixed delay outside 0 to 4 s was saved as the nearest of them",
};

using Changes = std::array<bool, ChangeCount>;

// The word with every character the format cannot hold replaced by U+FFFD and
// cut to MaxWordBytes on a character boundary; nullopt when it already fits.
std::optional<std::string> fitWord(std::string_view word, Changes& changes) {
    // A first pass without allocation: a word that fits is left to the caller to copy as it is. A
    // word over the limit skips the scan, since it has to be rebuilt anyway.
    bool fits = word.size() <= MaxWordBytes;
    for (std::size_t at = 0; fits && at < word.size();) {
        const auto byte = static_cast<unsigned char>(word[at]);
        if (byte > 0x20 && byte < 0x7F) {  // most words are plain ASCII
            ++at;
            continue;
        }
        // The classifier sets length to the bytes the character takes, so a multi-byte character
        // is stepped over whole.
        std::size_t length = 1;
        char32_t codePoint = 0;
        fits = classifyFileCharacter(word.substr(at), length, codePoint) == FileCharacter::Word;
        at += length;
    }
    if (fits) return std::nullopt;

    std::string fitted;
    fitted.reserve(std::min(word.size(), MaxWordBytes + Replacement.size()));
    // The loop still runs at exactly MaxWordBytes, so that one more character takes the text past
    // the limit and shows that a cut is needed. The limit is on the fitted text: a word of 65,536
    // bytes with one blank grows to 65,538, as U+FFFD takes three bytes, and is cut too.
    for (std::size_t at = 0; at < word.size() && fitted.size() <= MaxWordBytes;) {
        std::size_t length = 1;
        char32_t codePoint = 0;
        switch (classifyFileCharacter(word.substr(at), length, codePoint)) {
            case FileCharacter::Word:
                fitted.append(word.substr(at, length));
                break;
            case FileCharacter::Blank:
                changes[BlankInWord] = true;
                fitted.append(Replacement);
                break;
            case FileCharacter::InvalidUtf8:
                changes[InvalidUtf8InWord] = true;
                fitted.append(Replacement);
                break;
            // A line feed left in a word would end the message's line early, so it is replaced
            // like the other control characters and shares their note.
            case FileCharacter::LineFeed:
            case FileCharacter::Nul:
            case FileCharacter::Control:
                changes[ControlInWord] = true;
                fitted.append(Replacement);
                break;
        }
        at += length;
    }
    if (fitted.size() > MaxWordBytes) {
        changes[WordTooLong] = true;
        // The byte at the cut is the first one dropped, so it must begin a character. If a
        // three-byte character starts at 65,534, the byte at 65,536 is a continuation byte and the
        // cut moves back to 65,534. The index is in range because the text is longer than the
        // limit here.
        std::size_t cut = MaxWordBytes;
        // `fitted` is valid UTF-8 now: step back over continuation bytes.
        while ((static_cast<unsigned char>(fitted[cut]) & 0xC0) == 0x80) --cut;
        fitted.resize(cut);
    }
    return fitted;
}

// Exact matches return first, so they raise no flag. "Image" becomes "image" with the lower-case
// note, and "audio" becomes "text" with the unknown-type note.
std::string fitType(const std::string& type, Changes& changes) {
    if (type == "text" || type == "image" || type == "video") return type;
    const std::string lower = lowerCaseWord(type);
    if (lower == "text" || lower == "image" || lower == "video") {
        changes[TypeNotLowerCase] = true;
        return lower;
    }
    changes[UnknownType] = true;
    return "text";
}

// Gives the pause, in nanoseconds, that a line can be saved with; elapsed is the sum of the pauses
// already kept. The caller passes firstNotZero to choose whether the note speaks of a message or a
// crash.
std::int64_t fitPause(std::int64_t pause, bool first, std::int64_t elapsed, Changes& changes,
                      Change firstNotZero = FirstPauseNotZero) {
    // Comes before the range checks, so a first pause of -3 s raises just the first-line note and
    // not the one for pauses below 0.
    if (first && pause != 0) {
        changes[firstNotZero] = true;
        return 0;
    }
    if (pause < 0) {
        changes[PauseBelowZero] = true;
        pause = 0;
    }
    if (pause > MaxPauseSeconds * NanosPerSecond) {
        changes[PauseAboveDay] = true;
        pause = MaxPauseSeconds * NanosPerSecond;
    }
    // Never negative, because each pause added to elapsed was itself capped by what was left. With
    // 99,999.5 days elapsed, a pause of a whole day is shortened to 43,200 s.
    const std::int64_t left = MaxScenarioSeconds * NanosPerSecond - elapsed;
    if (pause > left) {
        changes[PausesTooLong] = true;
        pause = left;
    }
    return pause;
}

// Trailing Drawn plans are dropped because a missing plan means the same: Fixed 7, Drawn, Drawn
// becomes the single plan Fixed 4. A Drawn plan before a Fixed or Lost one stays, since it holds
// its user's position.
std::vector<CopyPlan> fitPlans(const std::vector<CopyPlan>& plans, Changes& changes) {
    std::vector<CopyPlan> fitted;
    fitted.reserve(plans.size());
    for (CopyPlan plan : plans) {
        if (plan.kind == CopyPlan::Kind::Fixed) {
            if (plan.extraSeconds < 0 || plan.extraSeconds > 4) {
                changes[DelayOutOfRange] = true;
                plan.extraSeconds = std::clamp(plan.extraSeconds, 0, 4);
            }
        } else {
            plan.extraSeconds = 0;  // means nothing for these kinds
        }
        fitted.push_back(plan);
    }
    while (!fitted.empty() && fitted.back().kind == CopyPlan::Kind::Drawn) fitted.pop_back();
    return fitted;
}

// Builds a new scenario and leaves the caller's untouched. The places read from a file
// (faultPlaces, senderPlaces, firstLoss) are not carried over.
Scenario fitScenario(const Scenario& scenario, Changes& changes) {
    Scenario fitted;
    fitted.messages.reserve(scenario.messages.size());
    fitted.copies.reserve(scenario.messages.size());
    // Faults in the order of their places, none after the last message.
    fitted.faults = scenario.faults;
    for (ProcessFault& fault : fitted.faults)
        fault.after = std::min(fault.after, scenario.messages.size());
    // Stable, so faults at the same place keep their order: a crash of u2 followed by its restart
    // must not swap. The single forward pass below also needs this order.
    std::stable_sort(
        fitted.faults.begin(), fitted.faults.end(),
        [](const ProcessFault& a, const ProcessFault& b) { return a.after < b.after; });
    // The faults before message k (all that are left when k is the count), timed
    // as the lines they are written as.
    std::size_t nextFault = 0;
    std::int64_t elapsed = 0;
    // Shared by faults and messages, as just one line of the file is the first. With a fault of 3
    // s before a first message of 2 s, the fault's pause becomes 0 and the message keeps its 2 s.
    bool first = true;
    const auto fitFaultsBefore = [&](std::size_t k) {
        for (; nextFault < fitted.faults.size() && fitted.faults[nextFault].after <= k;
             ++nextFault) {
            ProcessFault& fault = fitted.faults[nextFault];
            fault.waitDuration =
                fitPause(fault.waitDuration, first, elapsed, changes, FirstFaultPauseNotZero);
            elapsed += fault.waitDuration;
            first = false;
        }
    };
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        // Faults placed before this message must be timed first, since they change both elapsed
        // and first.
        fitFaultsBefore(k);
        const MessagesQueue& message = scenario.messages[k];
        MessagesQueue out;
        const std::optional<std::string> word = fitWord(message.incomingMessage.message, changes);
        out.incomingMessage.message = word ? *word : message.incomingMessage.message;
        out.incomingMessage.messageType = fitType(message.incomingMessage.messageType, changes);
        out.waitDuration = fitPause(message.waitDuration, first, elapsed, changes);
        first = false;
        out.timestamp = message.timestamp;
        // A sender out of range becomes 0, which is Main. The next two fields test the fitted
        // sender, so such a message also loses its uplink delay and its reply mark.
        out.sender = message.sender >= 0 && message.sender <= MaxUserCount ? message.sender : 0;
        // -1 stands for no fixed uplink delay, and the writer then leaves out the "+D" part.
        out.uplinkExtra = out.sender > 0 ? std::clamp(message.uplinkExtra, -1, 4) : -1;
        // replyTo counts messages from 1 while k counts from 0, so replyTo <= k admits earlier
        // messages only: the third message (k = 2) may answer message 1 or 2. Otherwise it is 0,
        // no reply.
        out.replyTo = out.sender > 0 && message.replyTo <= k ? message.replyTo : 0;
        // A reply's pause runs from the display of the message it answers, so it does not move the
        // common clock. Pauses of 0, 5, a reply's 3, then 2 seconds give 7 s elapsed.
        if (out.replyTo == 0) elapsed += out.waitDuration;
        static const std::vector<CopyPlan> none;
        // copies may be shorter than messages; the missing lists count as empty, so the result has
        // one list per message. The static empty list lets both branches be references, which
        // avoids copying a list.
        const std::vector<CopyPlan>& plans = k < scenario.copies.size() ? scenario.copies[k] : none;
        fitted.copies.push_back(fitPlans(plans, changes));
        fitted.messages.push_back(std::move(out));
    }
    // Takes the faults after the last message. None can remain, as their places were capped at the
    // message count.
    fitFaultsBefore(scenario.messages.size());
    return fitted;
}

// A fault's line without its pause: " crash u2", " restart u2", " crash sequencer".
void appendFault(std::string& out, const ProcessFault& fault) {
    out.append(fault.kind == ProcessFault::Kind::Crash ? " crash " : " restart ");
    if (fault.process == SequencerProcess) {
        out.append("sequencer");
    } else {
        out.append("u").append(std::to_string(fault.process));
    }
}

// The @ field, " @4,0,x"; for no plans " @" when `always`, nothing otherwise.
void appendPlans(std::string& out, const std::vector<CopyPlan>& plans, bool always = false) {
    if (plans.empty() && !always) return;
    out.append(" @");
    for (std::size_t u = 0; u < plans.size(); ++u) {
        // The comma goes in before the element is looked at, so Drawn plans keep their positions:
        // Drawn, Drawn, Fixed 3 gives " @,,3".
        if (u > 0) out.push_back(',');
        switch (plans[u].kind) {
            case CopyPlan::Kind::Drawn:
                break;  // an empty element
            case CopyPlan::Kind::Fixed:
                // Gives one digit, which holds only because fitPlans kept the delay to 0 to 4.
                out.push_back(static_cast<char>('0' + plans[u].extraSeconds));
                break;
            case CopyPlan::Kind::Lost:
                out.push_back('x');
                break;
        }
    }
}

}  // namespace

std::string formatScenario(const Scenario& scenario, std::optional<std::uint64_t> seed) {
    std::vector<SetupLine> setup;
    // Without a seed the list stays empty and no setup line is written.
    if (seed) setup.push_back({"seed", std::to_string(*seed)});
    return formatScenario(scenario, setup);
}

// Fits the scenario itself, so callers need not sanitise first. Those who want to know what was
// changed call sanitiseForFile, as the flags are dropped here.
std::string formatScenario(const Scenario& scenario, const std::vector<SetupLine>& setup) {
    Changes changes{};
    const Scenario fitted = fitScenario(scenario, changes);

    std::string out;
    // An estimate to save reallocations; the text still grows if it is too low.
    std::size_t bytes = 200;
    for (const MessagesQueue& message : fitted.messages)
        bytes += message.incomingMessage.message.size() + 24;
    bytes += fitted.faults.size() * 32;
    out.reserve(bytes);
    // Setup lines go first because the reader takes them only before the first message or crash
    // line. They are written as given, without any fitting.
    for (const SetupLine& line : setup) {
        out.append(line.name);
        if (!line.value.empty()) out.append(" ").append(line.value);
        out.push_back('\n');
    }
    out.append(
        "# qvaro scenario, one message a line: PAUSE TYPE [CONTENT [@D1,D2,...]]\n"
        "# PAUSE: seconds since the last line before it that is not a reply;\n"
        "# TYPE: text, image or video;\n"
        "# @: each user's extra delay in seconds (0 to 4, x: lost, empty: drawn).\n");
    // This and the next two explanations appear only when the scenario uses what they describe, so
    // a plain one keeps the short header.
    if (std::any_of(fitted.messages.begin(), fitted.messages.end(),
                    [](const MessagesQueue& message) { return message.sender > 0; })) {
        out.append(
            "# A SENDER before TYPE: u1 to u9 send over an uplink (+D fixes its extra delay);\n"
            "# lines without one are Main's.\n");
    }
    if (std::any_of(fitted.messages.begin(), fitted.messages.end(),
                    [](const MessagesQueue& message) { return message.replyTo > 0; })) {
        out.append(
            "# re N first: a reply, sent PAUSE seconds after its sender displays message N.\n");
    }
    if (!fitted.faults.empty()) {
        out.append(
            "# PAUSE crash uN or sequencer, PAUSE restart uN: a process goes down, a user comes "
            "back.\n");
    }
    // Each fault goes before the message its place names, the last ones after all.
    std::size_t nextFault = 0;
    // Uses the same rule as the fitting pass (after <= k), so each fault is written at the place
    // its pause was fitted for.
    const auto appendFaultsBefore = [&](std::size_t k) {
        for (; nextFault < fitted.faults.size() && fitted.faults[nextFault].after <= k;
             ++nextFault) {
            out += formatDecimalSeconds(fitted.faults[nextFault].waitDuration);
            appendFault(out, fitted.faults[nextFault]);
            out.push_back('\n');
        }
    };
    for (std::size_t k = 0; k < fitted.messages.size(); ++k) {
        appendFaultsBefore(k);
        const MessagesQueue& message = fitted.messages[k];
        if (message.replyTo > 0)
            out.append("re ").append(std::to_string(message.replyTo)).append(" ");
        out += formatDecimalSeconds(message.waitDuration);
        if (message.sender > 0) {
            // Appended rather than joined: "x" + std::string gives the MinGW release
            // build a false -Wrestrict.
            out.append(" u").append(std::to_string(message.sender));
            if (message.uplinkExtra >= 0)
                out.append("+").append(std::to_string(message.uplinkExtra));
        }
        out.push_back(' ');
        out.append(message.incomingMessage.messageType);
        // An empty word adds no field. A line such as "2 text @4" then reads back as an empty word
        // with a plan, while the word "@4" without plans is written "2 text @4 @".
        const std::string& word = message.incomingMessage.message;
        if (!word.empty()) {
            out.push_back(' ');
            out.append(word);
        }
        // A word in the form of an @ field is followed by one, "@" for no plans,
        // so that it reads back as the word.
        appendPlans(out, fitted.copies[k], isAtField(word));
        out.push_back('\n');
    }
    appendFaultsBefore(fitted.messages.size());
    return out;
}

// Notes are appended to what the caller's list already holds, in the order of Change. Each flag is
// a bool, so ten pauses below 0 still give one note.
Scenario sanitiseForFile(const Scenario& scenario, std::vector<std::string>& notes) {
    Changes changes{};
    Scenario fitted = fitScenario(scenario, changes);
    for (std::size_t change = 0; change < ChangeCount; ++change) {
        if (changes[change]) notes.emplace_back(ChangeNotes[change]);
    }
    return fitted;
}

}  // namespace qvaro
