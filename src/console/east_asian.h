#pragma once
// Deciding once at start-up whether characters of ambiguous East Asian width
// take two columns.

#include <string_view>

namespace qvaro {

// The environment variable that forces the mode: "1" turns it on, any other
// non-empty value turns it off.
inline constexpr const char* EastAsianEnvironmentVariable = "QVARO_EAST_ASIAN";

// Everything the decision looks at.
struct EastAsianInputs {
    std::string_view forced;    // value of QVARO_EAST_ASIAN; empty when unset
    bool hasCodePages = false;  // the console has output code pages (Windows)
    unsigned codePage = 0;      // the console output code page; 0 when unreadable
};

// The mode for the given inputs:
//  1. a forced value wins: on exactly when it is "1";
//  2. with code pages (Windows), on for 932, 936, 949, 950 and 51932;
//  3. without them (Linux, macOS), off. The locale is not looked at: it names
//     the person's language, not how the terminal draws characters of
//     ambiguous width, and common terminals draw them one column wide whatever
//     the locale. A terminal set up for two columns is matched with
//     QVARO_EAST_ASIAN=1.
bool decideEastAsianMode(const EastAsianInputs& inputs);

// Reads the environment and the console, and sets eastAsianMode. Runs once at
// start-up, before any output.
void setUpEastAsianMode();

}  // namespace qvaro
