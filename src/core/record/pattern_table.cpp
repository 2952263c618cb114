/*
 * Keeps each distinct pattern once, already escaped as JSON, and writes a text as its pattern's
 * place and values. appendLine splits a line into both and hands them to append, which numbers
 * patterns by first use. json() gives what has been gathered so far, so it belongs after the last
 * append.
 */
#include "core/record/pattern_table.h"

#include "core/record/replay_json.h"

namespace qvaro {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A short count that the page reads back the same from a JSON number.
bool plainNumber(std::string_view value) {
    // Fifteen digits stay below 2^53, so a double holds them exactly. "007" stays a string, since
    // JSON numbers take no leading zeros; "0" passes.
    if (value.empty() || value.size() > 15 || (value.size() > 1 && value[0] == '0')) return false;
    for (const char c : value)
        if (!isDigit(c)) return false;
    return true;
}

}  // namespace

void PatternTable::append(std::string& out, const std::string& pattern,
                          const std::vector<std::string>& values) {
    const auto [at, added] = places_.try_emplace(pattern, places_.size());
    if (added) {
        if (at->second > 0) patterns_ += ",\n";
        appendJsonString(patterns_, pattern);
    }
    out += '[';
    out += std::to_string(at->second);
    for (const std::string& value : values) {
        out += ',';
        if (plainNumber(value))
            out += value;
        else
            appendJsonString(out, value);
    }
    out += ']';
}

void PatternTable::appendLine(std::string& out, std::string_view line) {
    if (line.find_first_of("{}") != std::string_view::npos) {
        appendJsonString(out, line);
        return;
    }
    std::string pattern;
    std::vector<std::string> values;
    for (std::size_t k = 0; k < line.size();) {
        if (!isDigit(line[k])) {
            pattern += line[k++];
            continue;
        }
        const std::size_t start = k;
        while (k < line.size() && isDigit(line[k])) ++k;
        // "User 2 holds 15" becomes "User {} holds {}" with the values 2 and 15.
        pattern += "{}";
        values.emplace_back(line.substr(start, k - start));
    }
    append(out, pattern, values);
}

std::string PatternTable::json() const {
    std::string out = "[\n";
    out += patterns_;
    out += ']';
    return out;
}

}  // namespace qvaro
