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
    // Where there are no code pages, the locale variables stand in for them.
    std::string_view lcAll;
    std::string_view lcCtype;
    std::string_view lang;
};

// Whether a locale name such as "ja_JP.UTF-8" or "zh_CN.GB18030" names a
// Chinese, Japanese or Korean locale.
bool isEastAsianLocale(std::string_view locale);

// The mode for the given inputs:
//  1. a forced value wins: on exactly when it is "1";
//  2. with code pages, on for 932, 936, 949, 950 and 51932;
//  3. without them, on when the first non-empty of LC_ALL, LC_CTYPE and LANG is
//     a Chinese, Japanese or Korean locale.
bool decideEastAsianMode(const EastAsianInputs& inputs);

// Reads the environment and the console, and sets eastAsianMode. Runs once at
// start-up, before any output.
void setUpEastAsianMode();

}  // namespace qvaro
