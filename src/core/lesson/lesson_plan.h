#pragma once
// A lesson's text made ready to be told: read, its setup lines put under the
// settings given beside it, checked, and turned into the plan of its story and
// the description its record carries. Telling a lesson and searching its runs
// start here alike.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/scenario/run_settings.h"
#include "core/scenario/scenario_file.h"
#include "core/search/knobs.h"

namespace qvaro {

struct PreparedLesson {
    Scenario scenario;
    RunSettings settings;  // in force: the lesson's setup lines under those given
    SearchLesson story;    // the messages, the story's plan and the record's info
};

// The lesson ready to tell, or its first fault as "LINE:COLUMN: expected ..."
// (tellLesson's words). `seedWhenNone` is the seed when neither the lesson nor
// `given` holds one. Delays fixed for users the run does not have are dropped.
std::variant<PreparedLesson, std::string> prepareLesson(std::string_view text,
                                                        const RunSettings& given,
                                                        std::uint64_t seedWhenNone);

}  // namespace qvaro
