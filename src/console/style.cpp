/*
 * Turns a list of SGR codes into escape sequences, wraps texts in them, and finds and removes such
 * sequences. The shorter render overloads fill in the process-wide switches and end in the
 * three-argument one, which splits the text at line feeds and builds the result line by line. For
 * a style with codes, wrapOrStrip then either adds the sequences or removes them through
 * removeAllSgr, which repeats stripSgr, which in turn relies on sgrSequenceLength to recognise a
 * sequence.
 */
#include "console/style.h"

#include <utility>

namespace qvaro {

bool colourEnabled = true;
ColourWrap colourWrap = ColourWrap::Twice;

namespace {

bool isSgrParameter(char c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

// Applies the colour-on wrap or the colour-off strip to one piece of text.
void wrapOrStrip(std::string& out, std::string_view piece, std::string_view opening, bool colour) {
    if (colour) {
        out.append(opening);
        out.append(piece);
        out.append(ResetSequence);
    } else {
        out.append(removeAllSgr(piece));
    }
}

}  // namespace

std::string TextStyle::codeString() const {
    std::string s;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) s.push_back(';');
        // std::to_string takes the code as an integer, so 32 gives the digits "32"; appending the
        // uint8_t itself would add one raw character.
        s.append(std::to_string(codes[i]));
    }
    return s;
}

std::string TextStyle::openingSequence() const { return "\x1b[" + codeString() + "m"; }

std::string TextStyle::render(std::string_view text) const {
    return render(text, colourEnabled, colourWrap);
}

std::string TextStyle::render(std::string_view text, bool colour) const {
    return render(text, colour, colourWrap);
}

std::string TextStyle::render(std::string_view text, bool colour, ColourWrap wrap) const {
    const std::string opening = openingSequence();
    std::string afterReset(ResetSequence);
    afterReset.append(opening);

    std::string joined;
    joined.reserve(text.size() + 16);
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find('\n', start);
        // A text ending in a line feed has an empty last line, which is wrapped like the others:
        // "a\n" gives "a" and "".
        const std::string_view line =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);

        // Text after an inner reset continues in this style.
        std::string replaced;
        replaced.reserve(line.size());
        std::size_t from = 0;
        for (std::size_t hit = line.find(ResetSequence); hit != std::string_view::npos;
             hit = line.find(ResetSequence, from)) {
            // With code 32, a line a ESC[0m b becomes a ESC[0m ESC[32m b; without the reopening, b
            // would show unstyled.
            replaced.append(line.substr(from, hit - from));
            replaced.append(afterReset);
            from = hit + ResetSequence.size();
        }
        replaced.append(line.substr(from));

        if (codes.empty()) {
            joined.append(replaced);
        } else {
            wrapOrStrip(joined, replaced, opening, colour);
        }
        if (lf == std::string_view::npos) break;
        joined.push_back('\n');
        start = lf + 1;
    }

    // Under ColourWrap::Once the lines' own sequences are all there is.
    if (codes.empty() || (colour && wrap == ColourWrap::Once)) return joined;
    std::string out;
    out.reserve(joined.size() + 2 * opening.size() + 8);
    // Under ColourWrap::Twice, "a" in code 32 ends as ESC[32m ESC[32m a ESC[0m ESC[0m. With colour
    // off this pass finds nothing more, since no sequence can span a line feed.
    wrapOrStrip(out, joined, opening, colour);
    return out;
}

std::size_t sgrSequenceLength(std::string_view text, std::size_t pos) {
    if (pos + 3 > text.size() || text[pos] != '\x1b' || text[pos + 1] != '[') return 0;
    std::size_t i = pos + 2;
    while (i < text.size() && isSgrParameter(text[i])) ++i;
    // At least one parameter byte is required, so ESC[m gives 0. For ESC[1m at position 0, i stops
    // at 3 and the length is 4.
    if (i == pos + 2 || i >= text.size() || text[i] != 'm') return 0;
    return i + 1 - pos;
}

std::string stripSgr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t esc = text.find('\x1b'); esc != std::string_view::npos;
         esc = text.find('\x1b', esc + 1)) {
        const std::size_t len = sgrSequenceLength(text, esc);
        // An escape that starts no SGR sequence stays in the text: from is not moved, so a later
        // append copies it.
        if (len == 0) continue;
        out.append(text.substr(from, esc - from));
        from = esc + len;
        // The loop searches from esc + 1, which is now the byte right after the sequence, so
        // adjacent sequences are both found.
        esc = from - 1;
    }
    out.append(text.substr(from));
    return out;
}

std::string removeAllSgr(std::string_view text) {
    std::string out = stripSgr(text);
    // A pass only deletes bytes, so an equal size means an unchanged text, and the loop must end.
    for (std::string again = stripSgr(out); again.size() != out.size(); again = stripSgr(out)) {
        out = std::move(again);
    }
    return out;
}

}  // namespace qvaro
