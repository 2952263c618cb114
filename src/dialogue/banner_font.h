#pragma once
// The block-letter font of the title banner. A glyph is rows of blank and block
// characters separated by line feeds, with none after the last row; rows of one
// glyph may differ in length. The font draws capitals only: a lower-case key has
// the glyph of its capital.

#include <array>
#include <optional>
#include <string_view>

namespace qvaro {

struct BannerGlyph {
    std::string_view key;  // one character
    std::string_view glyph;
};

// Letters a-z and A-Z, digits, the blank and ! $ % / ( ) ? [ ] . , - < > * # _ : °
extern const std::array<BannerGlyph, 82> BannerFont;

// The glyph of a key; none when the font has no such key.
std::optional<std::string_view> bannerGlyph(std::string_view key);

}  // namespace qvaro
