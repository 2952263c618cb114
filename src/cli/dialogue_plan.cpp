#include "cli/dialogue_plan.h"

#include <cstddef>

#include "cli/scenario_setup.h"
#include "console/label.h"
#include "dialogue/introduction.h"
#include "dialogue/preview.h"

namespace qvaro {

namespace {

// Saves the scenario as it stands before the preview; false when that failed.
bool saveScenario(const std::string& path, const std::vector<MessagesQueue>& messages,
                  const Scenario* lesson, const std::vector<SetupLine>& setup, OutputWriter& files,
                  Terminal& out) {
    Scenario scenario;
    scenario.messages = messages;
    if (lesson != nullptr) {
        scenario.copies = lesson->copies;
        scenario.faults = lesson->faults;
    }
    scenario.copies.resize(messages.size());
    std::vector<std::string> notes;
    const Scenario saved = sanitiseForFile(scenario, notes);
    if (!notes.empty()) {
        std::string line = "The saved scenario differs from this one: ";
        for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "") + notes[i];
        InfoLabel.printLine(line, out);
    }
    return files.writeOrSay(path, formatScenario(saved, setup), out);
}

// The run as its introduction tells it.
IntroductionSettings introductionSettings(const Options& options, bool scenarioRead) {
    IntroductionSettings settings;
    settings.scenarioRead = scenarioRead;
    settings.users = options.users;
    settings.order = orderNameText(options.orderOfRun());
    settings.sequencer = options.orderOfRun() == OrderName::Sequencer;
    for (const OrderName order : options.compare) settings.compared.push_back(orderNameText(order));
    return settings;
}

}  // namespace

DialogueSetup dialogueSetupFor(const DialoguePlan& plan) {
    const Options& options = *plan.options;
    DialogueSetup setup;
    if (plan.lesson) {
        setup.prepared = &plan.lesson->messages;
        setup.faults = &plan.lesson->faults;
    }
    setup.skipConfirmation = options.yes;
    // A run with options keeps typed pauses as a lesson file would hold them, so
    // that the scenario it saves tells the same story when it is loaded.
    setup.millisecondPauses = plan.withOptions;
    if (plan.withOptions) {
        // A run with options says what it will do.
        setup.introduction = runIntroduction(introductionSettings(options, plan.lesson != nullptr));
        if (options.compare.empty() && options.orderOfRun() != OrderName::Sequencer)
            setup.confirmPrompt = ConfirmPromptWithoutSequencer;
    }
    if (options.saveScenario || !plan.notes.empty()) {
        setup.beforePreview = [plan](const std::vector<MessagesQueue>& messages) {
            for (const std::string& note : plan.notes) InfoLabel.printLine(note, *plan.out);
            if (!plan.options->saveScenario) return;
            *plan.filesWritten &=
                saveScenario(*plan.options->saveScenario, messages, plan.lesson,
                             setupInForce(*plan.options, plan.savedSeed), *plan.files, *plan.out);
        };
    }
    return setup;
}

}  // namespace qvaro
