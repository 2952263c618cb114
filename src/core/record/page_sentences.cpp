/*
 * Builds the steps' entries first while the shared table gathers their patterns, then writes the
 * table ahead of them.
 */
#include "core/record/page_sentences.h"

#include "core/record/pattern_table.h"
#include "core/record/step_sentence.h"

namespace qvaro {

std::string pageSentencesJson(const RunRecord& record) {
    const std::vector<StepSentence> sentences = stepSentences(record);
    PatternTable table;
    std::string says;
    says.reserve(24 * sentences.size() + 2);
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) says += ',';
        table.append(says, sentences[i].pattern, sentences[i].values);
    }
    // The table is complete only after the last append, so it is written here, not before the
    // loop.
    std::string out = "\"sayings\":";
    out += table.json();
    out += ",\n\"says\":[";
    out += says;
    out += ']';
    return out;
}

}  // namespace qvaro
