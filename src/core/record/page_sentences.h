#pragma once
// Every step's sentence (step_sentence.h) as the replay page's data holds it:
// each pattern once, and for each step the place of its pattern and its values.

#include <string>

#include "core/story/run_record.h"

namespace qvaro {

// The members `"sayings":[pattern, ..],"says":[[place, value, ..], ..]`, one
// entry of "says" per event. A value of digits alone is written as a number.
std::string pageSentencesJson(const RunRecord& record);

}  // namespace qvaro
