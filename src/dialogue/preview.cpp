#include "dialogue/preview.h"

#include <string>

#include "console/centre.h"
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

void printPreview(const std::vector<MessagesQueue>& messages, Terminal& out) {
    const CentredText centred(out);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const IncomingMessage& entry = messages[i].incomingMessage;
        centred.printFormat(EntryLineFormat, {entry.messageType, entry.message});
        if (i + 1 == messages.size()) break;

        // Plain digits below a million seconds; from there on the natural form of
        // a floating-point number, the exponent form (1e+06, 1.5e+06).
        const std::int64_t seconds = roundedSeconds(messages[i + 1].waitDuration);
        constexpr std::int64_t Million = 1'000'000;
        if (seconds > -Million && seconds < Million) {
            centred.printFormat(ConnectorFormat, {seconds});
        } else {
            centred.printFormat(ConnectorFormat, {static_cast<double>(seconds)});
        }
    }
}

bool confirmSending(AnswerReader& answers, Terminal& out) {
    writeConsole(ConfirmPrompt, out);
    const std::string isContinue = lowerCaseWord(answers.readAnswer());
    return isContinue == "y" || isContinue == "yes";
}

}  // namespace qvaro
