#pragma once
// Texts that repeat with other numbers or words in them, as the replay page's
// data holds them: each pattern once in a table, and each text as the place of
// its pattern and the values that fill the pattern's "{}" in turn.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvaro {

class PatternTable {
public:
    // Appends `[place, value, ..]` to `out`; a value of digits alone is written
    // as a number.
    void append(std::string& out, const std::string& pattern,
                const std::vector<std::string>& values);
    // A board line: its runs of digits are the values. A line that holds "{" or
    // "}" itself is written whole, as a string.
    void appendLine(std::string& out, std::string_view line);
    // The patterns as a JSON array, in the order of their places.
    std::string json() const;

private:
    std::unordered_map<std::string, std::size_t> places_;
    std::string patterns_;
};

}  // namespace qvaro
