#pragma once
// What each order keeps as a law of the lesson, not of one draw: for every order
// and property, whether any timing of the copies breaks it. Each answer is one
// search of the lesson's runs under that order, bounded so that the whole table
// stays quick; an answer cut short by the bound says how far it got.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scenario/order_name.h"
#include "core/scenario/run_settings.h"
#include "core/search/run_search.h"
#include "core/search/search_property.h"

namespace qvaro {

// One order's answer about one property.
struct LawCell {
    enum class Kind : std::uint8_t {
        Breaks,      // a run found; `changes` knobs from the lesson's own draw, none nearer
        Never,       // every run judged, none breaks it
        NoneFound,   // `runs` judged without one, short of the whole space
        NotSearched  // the lesson cannot be told under the order, or the search was stopped
    };
    Kind kind = Kind::NotSearched;
    std::size_t changes = 0;
    std::uint64_t runs = 0;
};

struct LawRow {
    OrderName order = OrderName::Sequencer;
    std::vector<LawCell> cells;  // one by property asked for, in that order
    std::size_t knobs = 0;       // the knobs searched under this order
};

struct LawRequest {
    RunSettings given;  // the command line's settings; the order is set row by row
    std::uint64_t seedWhenNone = 0;
    std::vector<OrderName> orders;
    std::vector<SearchProperty> properties;
    bool losses = false;              // copies may be lost under the sequencer
    std::uint64_t runsPerSearch = 0;  // the bound of each search
};

// Told before each search starts, for a progress line.
using LawStep = std::function<void(OrderName order, SearchProperty property)>;

// Every order and property searched, row by row. `control.stop` ends the work
// where it stands: the search it ends says what it covered, later ones are not
// searched. `control.maxRuns` is replaced by `request.runsPerSearch`.
std::vector<LawRow> searchLaws(std::string_view lesson, const LawRequest& request,
                               const SearchControl& control = {}, const LawStep& step = {});

// "breaks with 1 change", "breaks with no change" (the lesson's own draw),
// "never", "none found in 5,000", "not searched".
std::string lawWords(const LawCell& cell);

// The table under the comparison: a head line, the orders' rows, and a line
// that says what the words mean and how far each search went. Plain lines,
// each ending with a line feed.
std::string lawTable(const std::vector<LawRow>& rows, const std::vector<SearchProperty>& properties,
                     std::uint64_t runsPerSearch);

}  // namespace qvaro
