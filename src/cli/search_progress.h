#pragma once
// The progress line of a search on a console: "Searching: 12,288 of 1,953,125
// runs (Ctrl+C stops)", drawn over itself on one row once the search has lasted
// a second, and cleared at the end.

#include <cstdint>
#include <string>

#include "console/terminal.h"
#include "core/search/run_search.h"
#include "simulation/clock.h"

namespace qvaro {

class ProgressLine {
public:
    ProgressLine(Terminal& out, Clock& clock);

    // What is searched now, said before the count ("causal, agreement"); empty
    // for a single search.
    void searching(std::string what) { what_ = std::move(what); }
    void show(std::uint64_t runs, const SearchSpace& space);
    // Clears the row it drew on, if any.
    void clear();
    // Seconds since the start, with one decimal.
    std::string seconds() const;

private:
    Terminal& out_;
    Clock& clock_;
    std::int64_t start_;
    bool console_;
    bool drawn_ = false;
    std::int64_t drawnAt_ = 0;
    std::string what_;
};

}  // namespace qvaro
