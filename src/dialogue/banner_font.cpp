/*
 * Holds the drawn shapes of the banner characters and finds one by its key. The shapes are
 * constants, the table maps keys to them, and bannerGlyph searches that table for renderBanner,
 * which measures and fills the rows. Spacing between letters is part of the drawing: rows end in a
 * blank column, as nothing is inserted between glyphs when they are joined. Widths differ from
 * glyph to glyph, and most shapes have five rows while a few have six.
 */
#include "dialogue/banner_font.h"

namespace qvaro {

namespace {

// clang-format off
constexpr std::string_view A =
    " █████  \n"
    "██   ██ \n"
    "███████ \n"
    "██   ██ \n"
    "██   ██ ";
constexpr std::string_view B =
    "██████  \n"
    "██   ██ \n"
    "██████  \n"
    "██   ██ \n"
    "██████  ";
constexpr std::string_view C =
    " ██████ \n"
    "██      \n"
    "██      \n"
    "██      \n"
    " ██████ ";
constexpr std::string_view D =
    "██████  \n"
    "██   ██ \n"
    "██   ██ \n"
    "██   ██ \n"
    "██████  ";
constexpr std::string_view E =
    "███████ \n"
    "██      \n"
    "█████   \n"
    "██      \n"
    "███████ ";
constexpr std::string_view F =
    "███████ \n"
    "██      \n"
    "█████   \n"
    "██      \n"
    "██      ";
constexpr std::string_view G =
    " ██████  \n"
    "██       \n"
    "██   ███ \n"
    "██    ██ \n"
    " ██████  ";
constexpr std::string_view H =
    "██   ██ \n"
    "██   ██ \n"
    "███████ \n"
    "██   ██ \n"
    "██   ██ ";
// With block characters one column wide this takes three columns, against eleven for M; the font
// is proportional, so no code may assume a fixed letter width.
constexpr std::string_view I =
    "██ \n"
    "██ \n"
    "██ \n"
    "██ \n"
    "██ ";
constexpr std::string_view J =
    "     ██ \n"
    "     ██ \n"
    "     ██ \n"
    "██   ██ \n"
    " █████  ";
constexpr std::string_view K =
    "██   ██ \n"
    "██  ██  \n"
    "█████   \n"
    "██  ██  \n"
    "██   ██ ";
constexpr std::string_view L =
    "██      \n"
    "██      \n"
    "██      \n"
    "██      \n"
    "███████ ";
constexpr std::string_view M =
    "███    ███ \n"
    "████  ████ \n"
    "██ ████ ██ \n"
    "██  ██  ██ \n"
    "██      ██ ";
constexpr std::string_view N =
    "███    ██ \n"
    "████   ██ \n"
    "██ ██  ██ \n"
    "██  ██ ██ \n"
    "██   ████ ";
constexpr std::string_view O =
    " ██████  \n"
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██████  ";
constexpr std::string_view P =
    "██████  \n"
    "██   ██ \n"
    "██████  \n"
    "██      \n"
    "██      ";
// Drawn like O except for the half blocks in the fourth row and the tail in a sixth row. That
// sixth row makes a whole banner containing this letter six rows high, and five-row neighbours get
// a row of blanks there.
constexpr std::string_view Q =
    " ██████  \n"
    "██    ██ \n"
    "██    ██ \n"
    "██ ▄▄ ██ \n"
    " ██████  \n"
    "    ▀▀   ";
// The last row has no closing blank and is seven characters long where the others have eight.
// renderBanner fills it to the widest row, so the next letter still starts in the right column.
constexpr std::string_view R =
    "██████  \n"
    "██   ██ \n"
    "██████  \n"
    "██   ██ \n"
    "██   ██";
constexpr std::string_view S =
    "███████ \n"
    "██      \n"
    "███████ \n"
    "     ██ \n"
    "███████ ";
constexpr std::string_view T =
    "████████ \n"
    "   ██    \n"
    "   ██    \n"
    "   ██    \n"
    "   ██    ";
constexpr std::string_view U =
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██████  ";
constexpr std::string_view V =
    "██    ██ \n"
    "██    ██ \n"
    "██    ██ \n"
    " ██  ██  \n"
    "  ████   ";
constexpr std::string_view W =
    "██     ██ \n"
    "██     ██ \n"
    "██  █  ██ \n"
    "██ ███ ██ \n"
    " ███ ███  ";
constexpr std::string_view X =
    "██   ██ \n"
    " ██ ██  \n"
    "  ███   \n"
    " ██ ██  \n"
    "██   ██ ";
constexpr std::string_view Y =
    "██    ██ \n"
    " ██  ██  \n"
    "  ████   \n"
    "   ██    \n"
    "   ██    ";
constexpr std::string_view Z =
    "███████ \n"
    "   ███  \n"
    "  ███   \n"
    " ███    \n"
    "███████ ";

// The diagonal through the middle rows tells the zero from the letter O, which has the same
// outline and width.
constexpr std::string_view Digit0 =
    " ██████  \n"
    "██  ████ \n"
    "██ ██ ██ \n"
    "████  ██ \n"
    " ██████  ";
// Four characters wide where the other digits have eight or nine, so numbers of equal length can
// differ in banner width.
constexpr std::string_view Digit1 =
    " ██ \n"
    "███ \n"
    " ██ \n"
    " ██ \n"
    " ██ ";
constexpr std::string_view Digit2 =
    "██████  \n"
    "     ██ \n"
    " █████  \n"
    "██      \n"
    "███████ ";
constexpr std::string_view Digit3 =
    "██████  \n"
    "     ██ \n"
    " █████  \n"
    "     ██ \n"
    "██████  ";
constexpr std::string_view Digit4 =
    "██   ██ \n"
    "██   ██ \n"
    "███████ \n"
    "     ██ \n"
    "     ██ ";
// Row for row the same drawing as the letter S, so the two look alike in a banner.
constexpr std::string_view Digit5 =
    "███████ \n"
    "██      \n"
    "███████ \n"
    "     ██ \n"
    "███████ ";
constexpr std::string_view Digit6 =
    " ██████  \n"
    "██       \n"
    "███████  \n"
    "██    ██ \n"
    " ██████  ";
constexpr std::string_view Digit7 =
    "███████ \n"
    "     ██ \n"
    "    ██  \n"
    "   ██   \n"
    "   ██   ";
constexpr std::string_view Digit8 =
    " █████  \n"
    "██   ██ \n"
    " █████  \n"
    "██   ██ \n"
    " █████  ";
constexpr std::string_view Digit9 =
    " █████  \n"
    "██   ██ \n"
    " ██████ \n"
    "     ██ \n"
    " █████  ";

// A single row is enough: glyphRow returns nothing for the rows below it, and renderBanner fills
// those to the same four columns.
constexpr std::string_view Blank = "    ";
constexpr std::string_view Exclamation =
    "██ \n"
    "██ \n"
    "██ \n"
    "   \n"
    "██ ";
// Six rows, like Q, so it raises the height of the banner. The first row also holds a middle dot,
// which counts towards the width like the block characters.
constexpr std::string_view Dollar =
    "▄▄███▄▄· \n"
    "██       \n"
    "███████  \n"
    "     ██  \n"
    "███████  \n"
    "  ▀▀▀    ";
constexpr std::string_view Percent =
    "██  ██ \n"
    "   ██  \n"
    "  ██   \n"
    " ██    \n"
    "██  ██ ";
constexpr std::string_view Slash =
    "     ██ \n"
    "    ██  \n"
    "   ██   \n"
    "  ██    \n"
    " ██     ";
constexpr std::string_view OpenParen =
    " ██ \n"
    "██  \n"
    "██  \n"
    "██  \n"
    " ██ ";
constexpr std::string_view CloseParen =
    "██  \n"
    " ██ \n"
    " ██ \n"
    " ██ \n"
    "██  ";
constexpr std::string_view Question =
    "██████  \n"
    "     ██ \n"
    "  ▄███  \n"
    "  ▀▀    \n"
    "  ██    ";
constexpr std::string_view OpenBracket =
    "███ \n"
    "██  \n"
    "██  \n"
    "██  \n"
    "███ ";
constexpr std::string_view CloseBracket =
    "███ \n"
    " ██ \n"
    " ██ \n"
    " ██ \n"
    "███ ";
// The blank rows above are needed to push the mark down to the fifth row, where the letters stand;
// glyphs are aligned at the top.
constexpr std::string_view FullStop =
    "   \n"
    "   \n"
    "   \n"
    "   \n"
    "██ ";
// The mark begins in the fourth row and ends in the fifth with two half blocks, so the tail needs
// no sixth row.
constexpr std::string_view Comma =
    "   \n"
    "   \n"
    "   \n"
    "██ \n"
    "▄▀ ";
// The sixth row is blank but still counts, so a hyphen alone makes the banner six rows high. That
// row is also one blank shorter than the others and is filled when drawn.
constexpr std::string_view Hyphen =
    "      \n"
    "      \n"
    "█████ \n"
    "      \n"
    "      \n"
    "     ";
constexpr std::string_view Less =
    "    ██ \n"
    "  ██   \n"
    "██     \n"
    "  ██   \n"
    "    ██ ";
constexpr std::string_view Greater =
    "██     \n"
    "  ██   \n"
    "    ██ \n"
    "  ██   \n"
    "██     ";
constexpr std::string_view Asterisk =
    "▄  █  ▄ \n"
    " ▀███▀  \n"
    "▄▄███▄▄ \n"
    " ▄███▄  \n"
    "▀  █  ▀ ";
constexpr std::string_view Hash =
    " ██  ██  \n"
    "████████ \n"
    " ██  ██  \n"
    "████████ \n"
    " ██  ██  ";
// Lies in the fifth row, level with the feet of the letters rather than below them.
constexpr std::string_view Underscore =
    "        \n"
    "        \n"
    "        \n"
    "        \n"
    "███████ ";
// The blank first and last rows keep the dots in rows two and four, centred on the height of a
// five-row letter.
constexpr std::string_view Colon =
    "   \n"
    "██ \n"
    "   \n"
    "██ \n"
    "   ";
// Only the upper three rows are drawn, with half blocks for a small ring; the blank rows below
// keep the usual five.
constexpr std::string_view Degree =
    " ▄▄  \n"
    "█  █ \n"
    " ▀▀  \n"
    "     \n"
    "     ";
// clang-format on

}  // namespace

// The size must follow the entries: one too many does not compile, while one too few leaves an
// entry with an empty key and an empty glyph. Both cases of a letter refer to the same constant,
// so changing a drawing changes both.
const std::array<BannerGlyph, 82> BannerFont{{
    {"A", A},          {"B", B},        {"C", C},           {"D", D},
    {"E", E},          {"F", F},        {"G", G},           {"H", H},
    {"I", I},          {"J", J},        {"K", K},           {"L", L},
    {"M", M},          {"N", N},        {"O", O},           {"P", P},
    {"Q", Q},          {"R", R},        {"S", S},           {"T", T},
    {"U", U},          {"V", V},        {"W", W},           {"X", X},
    {"Y", Y},          {"Z", Z},        {"a", A},           {"b", B},
    {"c", C},          {"d", D},        {"e", E},           {"f", F},
    {"g", G},          {"h", H},        {"i", I},           {"j", J},
    {"k", K},          {"l", L},        {"m", M},           {"n", N},
    {"o", O},          {"p", P},        {"q", Q},           {"r", R},
    {"s", S},          {"t", T},        {"u", U},           {"v", V},
    {"w", W},          {"x", X},        {"y", Y},           {"z", Z},
    {"0", Digit0},     {"1", Digit1},   {"2", Digit2},      {"3", Digit3},
    {"4", Digit4},     {"5", Digit5},   {"6", Digit6},      {"7", Digit7},
    {"8", Digit8},     {"9", Digit9},   {" ", Blank},       {"!", Exclamation},
    {"$", Dollar},     {"%", Percent},  {"/", Slash},       {"(", OpenParen},
    {")", CloseParen}, {"?", Question}, {"[", OpenBracket}, {"]", CloseBracket},
    {".", FullStop},   {",", Comma},    {"-", Hyphen},      {"<", Less},
    {">", Greater},    {"*", Asterisk}, {"#", Hash},        {"_", Underscore},
    {":", Colon},      {"°", Degree},
}};

// Compares whole keys byte by byte, so a key of several bytes such as "°" matches only in the same
// encoding, and a string of two letters finds nothing. The first match wins. The returned view
// refers to a string literal and stays valid for the whole run.
std::optional<std::string_view> bannerGlyph(std::string_view key) {
    for (const BannerGlyph& entry : BannerFont) {
        if (entry.key == key) return entry.glyph;
    }
    return std::nullopt;
}

}  // namespace qvaro
