#pragma once
// What each step of a run did, in one plain sentence for the replay page, from
// the record's fields and the state each process shows (page_state.h).
//
// A sentence comes as a pattern and its values: each "{}" of the pattern takes
// the next value. Sentences of a long run repeat their patterns over and over,
// so the page's data holds each pattern once. Words typed by the person are
// always values, never part of a pattern.

#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

struct StepSentence {
    std::string pattern;
    std::vector<std::string> values;

    StepSentence& add(std::string_view text);
    StepSentence& value(std::string text);
    StepSentence& number(std::uint64_t n) { return value(std::to_string(n)); }
    StepSentence& word(const std::string& word);   // in quotes: “word”
    StepSentence& then(const StepSentence& more);  // appended whole
};

// The sentence with its values in place.
std::string sentenceText(const StepSentence& sentence);

// Entry i: the sentence of the step that takes event i; the last one ends with
// the verdicts on the whole run.
std::vector<StepSentence> stepSentences(const RunRecord& record);

}  // namespace qvaro
