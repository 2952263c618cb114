#pragma once
// The whole console conversation before the simulation: banner and
// introduction, scenario entry, preview and confirmation.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "core/scenario/messages.h"
#include "core/scenario/process_fault.h"
#include "dialogue/answer.h"
#include "simulation/clock.h"

namespace qvaro {

// How a prepared run changes the conversation; the default asks for everything.
struct DialogueSetup {
    // A scenario read from a file: shown and confirmed, not asked for.
    const std::vector<MessagesQueue>* prepared = nullptr;
    // Its crash and restart lines, shown at their places in the timeline.
    const std::vector<ProcessFault>* faults = nullptr;
    // Typed pauses to the millisecond, and the timeline showing them as a
    // scenario file writes them ("2.345 seconds"); otherwise as the clock measured
    // them, shown in whole seconds.
    bool millisecondPauses = false;
    // Start without the confirmation question.
    bool skipConfirmation = false;
    // What the run will do, in place of the introduction without options; empty
    // for that one (see runIntroduction).
    std::string introduction;
    // The question under the timeline; empty for the one without options.
    std::string confirmPrompt;
    // Called once the scenario is complete, before the preview.
    std::function<void(const std::vector<MessagesQueue>&)> beforePreview;
};

// Runs the dialogue. Returns the scenario when the person confirms it; nothing
// when the person declines, or when the input ended before any entry was made
// (then neither preview nor question is shown).
std::optional<std::vector<MessagesQueue>> runDialogue(Terminal& out, ByteSource& in, Clock& clock,
                                                      const DialogueSetup& setup = {});

}  // namespace qvaro
