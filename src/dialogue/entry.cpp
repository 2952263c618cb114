#include "dialogue/entry.h"

#include <cstdint>
#include <limits>
#include <string>

#include "console/label.h"

namespace qvaro {

namespace {

// Nanoseconds from `earlier` to `later`, wrapping like the signed 64-bit
// arithmetic of the clock values instead of overflowing.
std::int64_t nanosBetween(std::int64_t later, std::int64_t earlier) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(later) -
                                     static_cast<std::uint64_t>(earlier));
}

}  // namespace

std::int64_t nearestMillisecond(std::int64_t nanos) {
    constexpr std::int64_t Millisecond = 1'000'000;
    constexpr std::int64_t Half = Millisecond / 2;
    const std::int64_t rest = nanos % Millisecond;
    std::int64_t rounded = nanos - rest;
    // Next to the ends of the range, where the next millisecond does not exist,
    // the pause rounds towards zero instead.
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    if (rest >= Half && rounded <= Max - Millisecond) rounded += Millisecond;
    if (rest <= -Half && rounded >= -Max + Millisecond) rounded -= Millisecond;
    return rounded;
}

std::vector<MessagesQueue> enterScenario(AnswerReader& answers, Terminal& out, Clock& clock,
                                         TypedPauses pauses) {
    std::vector<MessagesQueue> messages;
    // Once the input has ended every answer would be empty; asking again would
    // only repeat the error line forever.
    while (!answers.exhausted()) {
        std::string msgTypeInput;
        std::string textMsg;

        writeConsole(TypePrompt, out);
        msgTypeInput = answers.readAnswer();
        const std::string typeWord = lowerCaseWord(msgTypeInput);

        if (typeWord == "end") {
            if (!messages.empty()) break;
            ErrorLabel.printLine(NoMessageError, out);
            continue;
        }

        std::string msgType;
        bool correctType = false;
        if (typeWord == "text") {
            writeConsole(TextPrompt, out);
            msgType = "text";
            correctType = true;
        } else if (typeWord == "image") {
            writeConsole(ImagePrompt, out);
            msgType = "image";
            correctType = true;
        } else if (typeWord == "video") {
            writeConsole(VideoPrompt, out);
            msgType = "video";
            correctType = true;
        }
        if (!correctType) {
            // Nothing is recorded, and the pause keeps running from the last entry.
            ErrorLabel.printLine(WrongTypeError, out);
            continue;
        }

        textMsg = answers.readAnswer();

        // The pause runs from the last entry's recording to the moment this
        // entry's content has been read, all on the wall clock.
        std::int64_t waitDuration = 0;
        if (!messages.empty())
            waitDuration = nanosBetween(clock.nowNanos(), messages.back().timestamp);
        if (pauses == TypedPauses::Milliseconds) waitDuration = nearestMillisecond(waitDuration);
        const std::int64_t timestamp = clock.nowNanos();

        messages.push_back(
            MessagesQueue{IncomingMessage{textMsg, msgType}, waitDuration, timestamp});
    }
    return messages;
}

}  // namespace qvaro
