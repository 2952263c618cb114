#pragma once
// Colours and text attributes: SGR control sequences wrapped around texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvaro {

// One SGR parameter value.
using ColourCode = std::uint8_t;

inline constexpr ColourCode SgrReset = 0;
inline constexpr ColourCode SgrBold = 1;
inline constexpr ColourCode SgrBlackText = 30;
inline constexpr ColourCode SgrGreenText = 32;
inline constexpr ColourCode SgrYellowText = 33;
inline constexpr ColourCode SgrBrightRedText = 91;
inline constexpr ColourCode SgrBrightBlueText = 94;
inline constexpr ColourCode SgrBrightCyanText = 96;
inline constexpr ColourCode SgrGreenBackground = 42;
inline constexpr ColourCode SgrCyanBackground = 46;
inline constexpr ColourCode SgrBrightRedBackground = 101;

// The fixed reset sequence that ends every styled piece.
inline constexpr std::string_view ResetSequence = "\x1b[0m";

// Whether colour sequences are written at all. Set once at start-up, before the
// first output and before any other thread exists; only read afterwards.
extern bool colourEnabled;

// How a non-empty style wraps a text when colour is on.
enum class ColourWrap : std::uint8_t {
    // Each line in its opening sequence and a reset, then the whole text once
    // more: a one-line text gets both sequences twice. The program's bytes
    // without options.
    Twice,
    // Each line in its opening sequence and a reset, nothing around the whole:
    // one sequence in and one out per line. Runs with options.
    Once,
};

// The wrap that render() uses. Set once at start-up with colourEnabled, under
// the same rule; only read afterwards.
extern ColourWrap colourWrap;

// An ordered list of SGR codes; a value, never changed once made.
struct TextStyle {
    std::vector<ColourCode> codes;

    // The codes in decimal joined by ";" ("30;42"); empty for the empty style.
    std::string codeString() const;
    // ESC[ codeString m; ESC[m for the empty style.
    std::string openingSequence() const;
    // The text wrapped in this style line by line, and once more as a whole
    // under ColourWrap::Twice; with colour disabled, the text with every SGR
    // sequence removed. Reads colourEnabled and colourWrap.
    std::string render(std::string_view text) const;
    // render() with an explicit colour switch instead of the process-wide one;
    // the wrap is still the process-wide one.
    std::string render(std::string_view text, bool colour) const;
    // render() with both the colour switch and the wrap given.
    std::string render(std::string_view text, bool colour, ColourWrap wrap) const;
};

// Length of the SGR sequence (ESC "[" then one or more of 0-9 ";" "?" then "m")
// that starts at text[pos], or 0 when none starts there.
std::size_t sgrSequenceLength(std::string_view text, std::size_t pos);

// The text with every SGR sequence removed, in one pass.
std::string stripSgr(std::string_view text);

// The text with SGR sequences removed until none is left: removing one can join
// the bytes around it into another (ESC[ ESC[1m 1m), and colourless output must
// hold none at all.
std::string removeAllSgr(std::string_view text);

}  // namespace qvaro
