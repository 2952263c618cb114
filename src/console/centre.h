#pragma once
// Centring a block of text in the console window by its widest line.

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "core/text/format.h"

namespace qvaro {

inline constexpr int FallbackConsoleWidth = 80;

// The console window's width in columns at the moment of the call, at least 1;
// FallbackConsoleWidth when standard output is no console (then nothing is
// asked) or the width cannot be asked.
int ConsoleWidth(Terminal& out = standardOutput());

class CentredText {
public:
    explicit CentredText(Terminal& out = standardOutput()) : out_(out) {}

    // The text laid out as a block centred by its widest line; every line ends with a line feed.
    std::string centre(std::string_view text) const;
    // Writes centre(text).
    void print(std::string_view text) const;
    // Formats the values into the format, then prints the result.
    void printFormat(std::string_view format, std::initializer_list<FormatArg> values) const;

private:
    Terminal& out_;
};

// centre() for a given console width, for callers that already know it.
std::string centreForWidth(std::string_view text, int consoleWidth);

}  // namespace qvaro
