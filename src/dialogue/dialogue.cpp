/*
 * Leads the person from the banner through entry and preview to the confirmation, and hands back
 * the scenario to run. A prepared scenario replaces the entry loop but takes the same path
 * afterwards.
 */
#include "dialogue/dialogue.h"

#include "dialogue/banner.h"
#include "dialogue/entry.h"
#include "dialogue/preview.h"

namespace qvaro {

std::optional<std::vector<MessagesQueue>> runDialogue(Terminal& out, ByteSource& in, Clock& clock,
                                                      const DialogueSetup& setup) {
    if (setup.introduction.empty()) {
        printBannerAndIntroduction(out);
    } else {
        printBannerAndIntroduction(out, setup.introduction);
    }

    AnswerReader answers(in);
    const TypedPauses typed =
        setup.millisecondPauses ? TypedPauses::Milliseconds : TypedPauses::AsMeasured;
    // A prepared scenario is copied, so the caller's own stays untouched; enterScenario, which
    // reads input, runs only without one.
    std::vector<MessagesQueue> messages =
        setup.prepared != nullptr ? *setup.prepared : enterScenario(answers, out, clock, typed);
    // Also ends the dialogue for a prepared scenario without messages, before beforePreview is
    // called.
    if (messages.empty()) return std::nullopt;
    if (setup.beforePreview) setup.beforePreview(messages);

    static const std::vector<ProcessFault> NoFaults;
    printPreview(messages, out,
                 setup.prepared != nullptr || setup.millisecondPauses ? PauseForm::Exact
                                                                      : PauseForm::WholeSeconds,
                 setup.faults != nullptr ? *setup.faults : NoFaults);
    if (setup.skipConfirmation) {
        // The empty line the question would have left under the timeline.
        writeConsole("\n", out);
        return messages;
    }
    // Reads through the same AnswerReader as the entry loop.
    if (!confirmSending(answers, out,
                        setup.confirmPrompt.empty() ? ConfirmPrompt : setup.confirmPrompt))
        return std::nullopt;
    return messages;
}

}  // namespace qvaro
