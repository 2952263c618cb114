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

void printPreview(const std::vector<MessagesQueue>& messages, Terminal& out, PauseForm pauses) {
    TimelineWriter centred(out);
    std::size_t lastTimed = 0;  // the last line (from 1) so far that is not a reply
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const IncomingMessage& entry = messages[i].incomingMessage;
        centred.printFormat(EntryLineFormat, {entry.messageType, entry.message});
        const bool reply = messages[i].replyTo != 0;
        if (!reply) lastTimed = i + 1;
        if (i + 1 == messages.size()) break;

        // Whole seconds in plain digits below a million seconds; from there on the
        // natural form of a floating-point number, the exponent form (1e+06,
        // 1.5e+06). A file's pauses as the file writes them.
        const MessagesQueue& next = messages[i + 1];
        const std::int64_t seconds = roundedSeconds(next.waitDuration);
        constexpr std::int64_t Million = 1'000'000;
        const std::string exact =
            pauses == PauseForm::Exact
                ? formatDecimalSeconds(std::max<std::int64_t>(0, next.waitDuration))
                : std::string();
        const FormatArg shown = pauses == PauseForm::Exact ? FormatArg(exact)
                                : seconds > -Million && seconds < Million
                                    ? FormatArg(seconds)
                                    : FormatArg(static_cast<double>(seconds));
        if (next.replyTo != 0) {
            centred.printFormat(ReplyConnectorFormat, {shown, next.sender, next.replyTo});
        } else if (reply && lastTimed != 0) {
            centred.printFormat(AfterConnectorFormat, {shown, lastTimed});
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
