/*
 * Builds the board line a sender logs when its message leaves for the sequencer, pairing optional
 * display text with a RunEvent that is filled in either way.
 */
#include "core/story/sender.h"

#include "core/text/format.h"

namespace qvaro {

BoardLine mainHandsOver(const IncomingMessage& message, const SendInput& input) {
    // The seq slot, fourth in the list, takes the scenario line here, while userSends puts 0
    // there.
    RunEvent event{MainTask,
                   EventKind::HandOver,
                   0,
                   input.line,
                   0,
                   message.messageType,
                   message.message,
                   input.at,
                   {}};
    event.line = input.line;
    return BoardLine{MainSection, LineKind::Success,
                     input.text ? formatText("SENT MESSAGE, %s, Type %s, %s",
                                             {input.stamp, message.messageType, message.message})
                                : std::string(),
                     std::move(event)};
}

BoardLine userSends(int user, const IncomingMessage& message, const SendInput& input) {
    RunEvent event{userTask(user),      EventKind::HandOver, user,     0, 0,
                   message.messageType, message.message,     input.at, {}};
    event.line = input.line;
    // With input.text false the board text stays empty, but the event still carries the type,
    // message, time and scenario line.
    return BoardLine{senderSection(user), LineKind::Success,
                     input.text ? formatText("SENT MESSAGE TO SEQUENCER, %s, Type %s, %s",
                                             {input.stamp, message.messageType, message.message})
                                : std::string(),
                     std::move(event)};
}

}  // namespace qvaro
