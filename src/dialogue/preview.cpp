#include "dialogue/preview.h"

#include <algorithm>
#include <string>

#include "console/centre.h"
#include "core/text/decimal.h"
#include "simulation/clock.h"

namespace qvaro {

std::int64_t roundedSeconds(std::int64_t nanos) {
    // Integer arithmetic throughout: exact at every magnitude, and no negative zero.
    constexpr std::int64_t Half = NanosPerSecond / 2;
    std::int64_t seconds = nanos / NanosPerSecond;
    const std::int64_t rest = nanos % NanosPerSecond;
    if (rest >= Half) ++seconds;
    if (rest <= -Half) --seconds;
    return seconds;
}

namespace {

// Writes the centred pieces of the timeline. On a console each piece is centred
// for the window as it is then and written at once, so a resize shows at the
// next piece; a file or a pipe gets the same bytes in large writes.
class TimelineWriter {
public:
    explicit TimelineWriter(Terminal& out) : out_(out), centred_(out), console_(out.isConsole()) {}
    TimelineWriter(const TimelineWriter&) = delete;
    TimelineWriter& operator=(const TimelineWriter&) = delete;
    ~TimelineWriter() {
        if (!pending_.empty()) writeConsole(pending_, out_);
    }

    void printFormat(std::string_view format, std::initializer_list<FormatArg> values) {
        if (console_) {
            centred_.printFormat(format, values);
            return;
        }
        pending_ += centred_.centre(formatText(format, values));
        if (pending_.size() >= WriteSize) {
            writeConsole(pending_, out_);
            pending_.clear();
        }
    }

private:
    static constexpr std::size_t WriteSize = 64 * 1024;

    Terminal& out_;
    const CentredText centred_;
    const bool console_;
    std::string pending_;
};

}  // namespace

namespace {

// One entry of the timeline: a message, or a crash or restart line.
struct TimelineEntry {
    const MessagesQueue* message = nullptr;
    const ProcessFault* fault = nullptr;
    std::size_t line = 0;  // a message's line, from 1

    std::int64_t pause() const {
        return message != nullptr ? message->waitDuration : fault->waitDuration;
    }
    bool reply() const { return message != nullptr && message->replyTo != 0; }
};

// The messages with each crash or restart line at its place.
std::vector<TimelineEntry> timelineEntries(const std::vector<MessagesQueue>& messages,
                                           const std::vector<ProcessFault>& faults) {
    std::vector<TimelineEntry> entries;
    entries.reserve(messages.size() + faults.size());
    std::size_t f = 0;
    for (std::size_t i = 0; i <= messages.size(); ++i) {
        for (; f < faults.size() && faults[f].after <= i; ++f)
            entries.push_back(TimelineEntry{nullptr, &faults[f], 0});
        if (i < messages.size()) entries.push_back(TimelineEntry{&messages[i], nullptr, i + 1});
    }
    return entries;
}

// "User 2 crashes" or "The sequencer crashes", to begin a line.
std::string faultLine(const ProcessFault& fault) {
    std::string text = faultText(fault);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

void printPreview(const std::vector<MessagesQueue>& messages, Terminal& out, PauseForm pauses,
                  const std::vector<ProcessFault>& faults) {
    TimelineWriter centred(out);
    const std::vector<TimelineEntry> entries = timelineEntries(messages, faults);
    const TimelineEntry* lastTimed = nullptr;  // the last entry so far that is not a reply
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TimelineEntry& current = entries[i];
        if (current.message != nullptr) {
            const IncomingMessage& entry = current.message->incomingMessage;
            centred.printFormat(EntryLineFormat, {entry.messageType, entry.message});
        } else {
            centred.printFormat(FaultLineFormat, {faultLine(*current.fault)});
        }
        const bool reply = current.reply();
        if (!reply) lastTimed = &current;
        if (i + 1 == entries.size()) break;

        // Whole seconds in plain digits below a million seconds; from there on the
        // natural form of a floating-point number, the exponent form (1e+06,
        // 1.5e+06). A file's pauses as the file writes them.
        const TimelineEntry& next = entries[i + 1];
        const std::int64_t seconds = roundedSeconds(next.pause());
        constexpr std::int64_t Million = 1'000'000;
        const std::string exact =
            pauses == PauseForm::Exact
                ? formatDecimalSeconds(std::max<std::int64_t>(0, next.pause()))
                : std::string();
        const FormatArg shown = pauses == PauseForm::Exact ? FormatArg(exact)
                                : seconds > -Million && seconds < Million
                                    ? FormatArg(seconds)
                                    : FormatArg(static_cast<double>(seconds));
        if (next.reply()) {
            centred.printFormat(ReplyConnectorFormat,
                                {shown, next.message->sender, next.message->replyTo});
        } else if (reply && lastTimed != nullptr && lastTimed->message != nullptr) {
            centred.printFormat(AfterConnectorFormat, {shown, lastTimed->line});
        } else if (reply && lastTimed != nullptr) {
            centred.printFormat(AfterFaultConnectorFormat, {shown, faultText(*lastTimed->fault)});
        } else {
            centred.printFormat(ConnectorFormat, {shown});
        }
    }
}

bool confirmSending(AnswerReader& answers, Terminal& out, std::string_view prompt) {
    writeConsole(prompt, out);
    const std::string isContinue = lowerCaseWord(answers.readAnswer());
    return isContinue == "y" || isContinue == "yes";
}

}  // namespace qvaro
