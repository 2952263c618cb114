#pragma once
// The fixed text written under the title banner.

#include <string>
#include <string_view>
#include <vector>

namespace qvaro {

// The introduction of the run without options.
extern const std::string_view IntroductionText;

// What a run with options will do, as its introduction says it.
struct IntroductionSettings {
    bool scenarioRead = false;  // from a file: shown, not asked for
    int users = 3;
    std::string_view order = "sequencer";    // the order in force, by name
    bool sequencer = true;                   // the order numbers messages at a sequencer
    std::vector<std::string_view> compared;  // a comparison: the orders compared
};

// The introduction of a run with options: the users and the order in force, the
// scenario asked for or read, the delays as this run draws them.
std::string runIntroduction(const IntroductionSettings& settings);

}  // namespace qvaro
