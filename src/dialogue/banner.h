#pragma once
// The title banner drawn in block letters, and the start-up text under it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/style.h"
#include "console/terminal.h"
#include "dialogue/introduction.h"

namespace qvaro {

inline constexpr std::string_view BannerText = "Q-VARO";
inline const TextStyle BannerStyle{{SgrBrightBlueText}};

// One character of a text to be drawn, with the style it is drawn in.
struct Letter {
    std::string character;  // one code point, or one byte that is not valid UTF-8
    TextStyle style;
};

// The characters of a text, each with the same style.
std::vector<Letter> lettersOf(std::string_view text, const TextStyle& style);

// The widest row of a glyph in console columns.
std::int64_t glyphWidth(std::string_view glyph);
std::int64_t glyphWidth(std::string_view glyph, bool eastAsian);

// The letters drawn side by side in the banner font, one line per glyph row,
// every line ending with a line feed. Letters the font has no glyph for are left
// out; with none left the result is a single line feed.
std::string renderBanner(const std::vector<Letter>& letters);
std::string renderBanner(const std::vector<Letter>& letters, bool eastAsian);

// The start-up output: the banner centred, then the introduction.
void printBannerAndIntroduction(Terminal& out, std::string_view introduction = IntroductionText);

}  // namespace qvaro
