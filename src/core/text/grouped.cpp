/*
 * Inserts commas from the right, so positions still to come do not shift; "123" gets none.
 */
#include "core/text/grouped.h"

namespace qvaro {

std::string groupedNumber(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3;) {
        at -= 3;
        digits.insert(at, 1, ',');
    }
    return digits;
}

}  // namespace qvaro
