#pragma once
// How the dialogue goes for a run: what it says the run will do, which question
// it asks, and what happens once the scenario is complete, before the preview
// (the lesson's notes, the scenario saved).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output_plan.h"
#include "console/terminal.h"
#include "core/scenario/scenario_file.h"
#include "dialogue/dialogue.h"

namespace qvaro {

struct DialoguePlan {
    const Options* options = nullptr;
    bool withOptions = false;          // any option was given
    const Scenario* lesson = nullptr;  // the scenario file's, if one was read
    std::vector<std::string> notes;    // the lesson's INFO lines
    std::optional<std::uint64_t> savedSeed;
    OutputWriter* files = nullptr;
    Terminal* out = nullptr;
    // Cleared when the scenario could not be saved.
    bool* filesWritten = nullptr;
};

// The dialogue's setup; everything the plan points to must outlive the dialogue.
DialogueSetup dialogueSetupFor(const DialoguePlan& plan);

}  // namespace qvaro
