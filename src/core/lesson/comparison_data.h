#pragma once
// A lesson told under every order, for a page's table of orders: what each
// order's run shows, as `qvaro --compare` tells it, as JSON data.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvaro {

// {"rows":[{"order":"none","agreement":true,"progress":true,"senderOrder":true,
// "causalOrder":true,"copies":6,"control":0,"meanNanos":..,"worstNanos":..},..]}
// with one row for every order, from the weakest promise to the strongest, in
// the lesson's setup (its seed, or `seedWhenNone`). An order the lesson cannot be
// told under has {"order":..,"fault":"LINE:COLUMN: expected ..."} instead: every
// order but the sequencer for a lesson that loses copies, every order for a text
// with a fault.
std::string lessonComparisonJson(std::string_view lesson, std::uint64_t seedWhenNone = 0);

}  // namespace qvaro
