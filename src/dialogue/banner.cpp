/*
 * Turns a text into rows of block characters and writes them centred, with the introduction below.
 * lettersOf splits the text into styled characters, and renderBanner looks each one up with
 * bannerGlyph, measures it once with glyphWidth and then assembles the output row by row across
 * all glyphs. The overloads without an eastAsian argument pass on the shared eastAsianMode, so
 * measuring and filling within one call use the same width rule.
 */
#include "dialogue/banner.h"

#include <algorithm>
#include <optional>

#include "console/centre.h"
#include "console/width.h"
#include "core/text/utf8.h"
#include "dialogue/banner_font.h"
#include "dialogue/introduction.h"

namespace qvaro {

namespace {

// Row `index` of a glyph; empty past its last row.
std::string_view glyphRow(std::string_view glyph, std::size_t index) {
    // Skips `index` line feeds from the start. For a five-row glyph and index 5 the fifth search
    // finds none, so the row is empty and renderBanner fills it with blanks.
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t lineFeed = glyph.find('\n', start);
        if (lineFeed == std::string_view::npos) return {};
        start = lineFeed + 1;
    }
    const std::size_t end = glyph.find('\n', start);
    return glyph.substr(start,
                        end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

std::vector<Letter> lettersOf(std::string_view text, const TextStyle& style) {
    std::vector<Letter> letters;
    while (!text.empty()) {
        char32_t codePoint = 0;
        // The length decides how far the loop advances, so it must be at least 1 for a non-empty
        // text or the loop would not end. The code point itself is not used.
        const std::size_t length = decodeUtf8(text, codePoint);
        letters.push_back(Letter{std::string(text.substr(0, length)), style});
        text.remove_prefix(length);
    }
    return letters;
}

std::int64_t glyphWidth(std::string_view glyph) { return glyphWidth(glyph, eastAsianMode); }

std::int64_t glyphWidth(std::string_view glyph, bool eastAsian) {
    std::int64_t widest = 0;
    for (std::size_t start = 0;;) {
        const std::size_t lineFeed = glyph.find('\n', start);
        const std::string_view row = glyph.substr(
            start, lineFeed == std::string_view::npos ? std::string_view::npos : lineFeed - start);
        widest = std::max(widest, DisplayWidth(row, eastAsian));
        if (lineFeed == std::string_view::npos) return widest;
        start = lineFeed + 1;
    }
}

std::string renderBanner(const std::vector<Letter>& letters) {
    return renderBanner(letters, eastAsianMode);
}

std::string renderBanner(const std::vector<Letter>& letters, bool eastAsian) {
    struct Kept {
        std::string_view glyph;
        std::int64_t width;
        // Points into the caller's `letters`, which outlives this list.
        const TextStyle* style;
    };
    std::vector<Kept> kept;
    // Starting at 1 gives the single line feed when no glyph is kept.
    std::size_t height = 1;
    for (const Letter& letter : letters) {
        const std::optional<std::string_view> glyph = bannerGlyph(letter.character);
        if (!glyph) continue;
        kept.push_back(Kept{*glyph, glyphWidth(*glyph, eastAsian), &letter.style});
        // Line feeds only separate rows, hence the added 1: the five in Q make six rows.
        height = std::max(
            height, static_cast<std::size_t>(std::count(glyph->begin(), glyph->end(), '\n')) + 1);
    }

    std::string out;
    for (std::size_t row = 0; row < height; ++row) {
        for (const Kept& glyph : kept) {
            // Every row is filled to the glyph's width, so the glyphs stay aligned.
            std::string piece(glyphRow(glyph.glyph, row));
            const std::int64_t fill = glyph.width - DisplayWidth(piece, eastAsian);
            if (fill > 0) piece.append(static_cast<std::size_t>(fill), ' ');
            // Styled piece by piece, after filling, so the line feed between rows stays outside
            // the styling.
            out.append(glyph.style->render(piece));
        }
        out.push_back('\n');
    }
    return out;
}

void printBannerAndIntroduction(Terminal& out, std::string_view introductionText) {
    const std::string bt = renderBanner(lettersOf(BannerText, BannerStyle));
    CentredText(out).print(bt);

    std::string introduction(introductionText);
    // Together with the line feed added after rendering, this leaves an empty line below an
    // introduction that does not end in one itself.
    introduction.push_back('\n');
    std::string text = TextStyle{}.render(introduction);
    text.push_back('\n');
    writeConsole(text, out);
}

}  // namespace qvaro
