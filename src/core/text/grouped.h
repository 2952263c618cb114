#pragma once
// Whole numbers with their thousands apart, as a sentence writes a count.

#include <cstdint>
#include <string>

namespace qvaro {

// "7", "1,953,125".
std::string groupedNumber(std::uint64_t number);

}  // namespace qvaro
