#include "core/record/page_sentences.h"

#include <unordered_map>

#include "core/record/replay_json.h"
#include "core/record/step_sentence.h"

namespace qvaro {
namespace {

// A short count written as a JSON number; the page reads it back the same.
bool plainNumber(const std::string& value) {
    if (value.empty() || value.size() > 15 || (value.size() > 1 && value[0] == '0')) return false;
    for (const char c : value)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string pageSentencesJson(const RunRecord& record) {
    const std::vector<StepSentence> sentences = stepSentences(record);
    std::unordered_map<std::string, std::size_t> places;
    std::string patterns;
    std::string says;
    says.reserve(24 * sentences.size() + 2);
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const StepSentence& sentence = sentences[i];
        const auto [at, added] = places.try_emplace(sentence.pattern, places.size());
        if (added) {
            if (at->second > 0) patterns += ",\n";
            appendJsonString(patterns, sentence.pattern);
        }
        says += i > 0 ? ",[" : "[";
        says += std::to_string(at->second);
        for (const std::string& value : sentence.values) {
            says += ',';
            if (plainNumber(value))
                says += value;
            else
                appendJsonString(says, value);
        }
        says += ']';
    }
    std::string out = "\"sayings\":[\n";
    out += patterns;
    out += "],\n\"says\":[";
    out += says;
    out += ']';
    return out;
}

}  // namespace qvaro
