/*
 * Builds the board lines that tell of crashes: each function pairs a text for the reader with a
 * RunEvent that holds the same facts as fields. Nothing is logged or stored here; the caller gets
 * the finished BoardLine by value. The process number picks both the task in the event and the
 * section of the board, so the two stay in step.
 */
#include "core/story/down_lines.h"

#include <utility>

#include "core/text/format.h"

namespace qvaro {

TaskIndex processTask(int process) {
    return process == SequencerProcess ? SequencerTask : userTask(process);
}

int processSection(int process) {
    return process == SequencerProcess ? SequencerSection : senderSection(process);
}

namespace {

BoardLine processLine(int process, EventKind kind, std::string text, std::int64_t at) {
    RunEvent event{processTask(process), kind, process, 0, 0, {}, {}, at, {}};
    // Only a crash is shown as an error; another kind passed here would come out as a success.
    return BoardLine{processSection(process),
                     kind == EventKind::Crashed ? LineKind::Error : LineKind::Success,
                     std::move(text), std::move(event)};
}

}  // namespace

BoardLine crashedLine(int process, std::string_view stamp, std::int64_t at) {
    return processLine(process, EventKind::Crashed, formatText("CRASHED, %s", {stamp}), at);
}

BoardLine restartedLine(int user, std::string_view stamp, std::int64_t at) {
    return processLine(user, EventKind::Restarted, formatText("RESTARTED, %s", {stamp}), at);
}

BoardLine lostAtDownLine(int process, Parcel parcel, std::string_view what, int other,
                         const MulticastMessage& message, std::string_view stamp, std::int64_t at) {
    // Under the orders without a sequencer a message is known by its line.
    RunEvent event{processTask(process),
                   EventKind::LostAtDown,
                   other,
                   message.seq != 0 ? message.seq : message.line,
                   message.attempt,
                   message.messageType,
                   message.message,
                   at,
                   {}};
    event.line = message.line;
    event.parcel = parcel;
    return BoardLine{processSection(process), LineKind::Error,
                     formatText("LOST WHILE DOWN, %s, %s", {stamp, what}), std::move(event)};
}

BoardLine notSentDownLine(int user, std::uint64_t line, const IncomingMessage& message,
                          std::int64_t at) {
    // The number and attempt stay 0 because the message never left its user; the scenario line set
    // below identifies it.
    RunEvent event{userTask(user),      EventKind::NotSentDown, user, 0, 0,
                   message.messageType, message.message,        at,   {}};
    event.line = line;
    return BoardLine{senderSection(user), LineKind::Error,
                     formatText("NOT SENT, User %d was down, Type %s, %s",
                                {user, message.messageType, message.message}),
                     std::move(event)};
}

}  // namespace qvaro
