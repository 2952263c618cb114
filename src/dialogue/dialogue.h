#pragma once
// The whole console conversation before the simulation: banner and
// introduction, scenario entry, preview and confirmation.

#include <optional>
#include <vector>

#include "console/terminal.h"
#include "dialogue/answer.h"
#include "simulation/clock.h"
#include "simulation/messages.h"

namespace qvaro {

// Runs the dialogue. Returns the scenario when the person confirms it; nothing
// when the person declines, or when the input ended before any entry was made
// (then neither preview nor question is shown).
std::optional<std::vector<MessagesQueue>> runDialogue(Terminal& out, ByteSource& in, Clock& clock);

}  // namespace qvaro
