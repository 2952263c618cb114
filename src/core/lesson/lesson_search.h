#pragma once
// A lesson's runs searched for one that breaks a property: the answer as the
// front ends tell it, with the run found written as an edit of the lesson's own
// text (its comments and spacing kept), told again to give its record.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/order_name.h"
#include "core/scenario/run_settings.h"
#include "core/search/run_search.h"
#include "core/search/search_property.h"
#include "core/story/run_record.h"

namespace qvaro {

struct LessonSearchRequest {
    // The settings given beside the lesson (the command line's), which win over
    // its setup lines, as for a run.
    RunSettings given;
    // The seed when neither the lesson nor `given` holds one.
    std::uint64_t seedWhenNone = 0;
    SearchProperty property = SearchProperty::Agreement;
    bool losses = false;  // copies may be lost (the sequencer's runs only)
};

struct LessonSearchAnswer {
    SearchResult result;
    OrderName order = OrderName::Sequencer;
    std::size_t knobs = 0;
    // Found: each change, "User 2's copy of Yes 0 s instead of 3 s", by knob.
    std::vector<std::string> changes;
    // Found: the lesson with the run's delays, the settings given written into
    // it, so that the text alone tells the run found; its record; the verdict.
    std::string lesson;
    RunRecord record;
    Verdict verdict;
};

// The search, or the lesson's first fault as tellLesson words it.
std::variant<LessonSearchAnswer, std::string> searchLesson(std::string_view text,
                                                           const LessonSearchRequest& request,
                                                           const SearchControl& control = {});

// The paragraph that answers the search: found or not, under which order, what
// changed, the verdict's sentence of the run found, and what was searched
// ("1,953,125 runs of 9 knobs in 4.2 s"; `seconds` is the time taken as the
// front end measured it).
std::string searchParagraph(const LessonSearchAnswer& answer, SearchProperty property,
                            std::string_view seconds);

}  // namespace qvaro
