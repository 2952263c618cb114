#include "dialogue/dialogue.h"

#include "dialogue/banner.h"
#include "dialogue/entry.h"
#include "dialogue/preview.h"

namespace qvaro {

std::optional<std::vector<MessagesQueue>> runDialogue(Terminal& out, ByteSource& in, Clock& clock) {
    printBannerAndIntroduction(out);

    AnswerReader answers(in);
    std::vector<MessagesQueue> messages = enterScenario(answers, out, clock);
    if (messages.empty()) return std::nullopt;

    printPreview(messages, out);
    if (!confirmSending(answers, out)) return std::nullopt;
    return messages;
}

}  // namespace qvaro
