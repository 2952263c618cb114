#include "core/record/xml_text.h"

#include "core/text/utf8.h"

namespace qvaro {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

bool isUnwanted(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029 || codePoint == 0xFFFE || codePoint == 0xFFFF ||
           codePoint == InvalidUtf8Byte;
}

// Calls piece(bytes) for every kept character and for every replacement.
template <typename Sink>
void forEachCleanPiece(std::string_view text, Sink&& piece) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text.substr(pos), codePoint);
        // A literal U+FFFD decodes like an invalid byte and is written back unchanged.
        if (isUnwanted(codePoint)) {
            piece(ReplacementCharacter);
        } else {
            piece(text.substr(pos, length));
        }
        pos += length;
    }
}

bool isPlainXml(char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// Escapes for XML, piece by piece.
void appendXmlPieces(std::string& out, std::string_view text) {
    forEachCleanPiece(text, [&out](std::string_view piece) {
        if (piece.size() != 1) {
            out.append(piece);
            return;
        }
        switch (piece[0]) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            case '\'':
                out.append("&#39;");
                break;
            default:
                out.push_back(piece[0]);
        }
    });
}

}  // namespace

std::string cleanText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCleanPiece(text, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

void appendXmlText(std::string& out, std::string_view text) {
    while (!text.empty()) {
        // Printable ASCII that needs no escape goes over a run at a time.
        std::size_t plain = 0;
        while (plain < text.size() && isPlainXml(text[plain])) ++plain;
        out.append(text.data(), plain);
        text.remove_prefix(plain);
        // The rest of the text up to the next plain byte, piece by piece.
        std::size_t other = 0;
        while (other < text.size() && !isPlainXml(text[other])) ++other;
        appendXmlPieces(out, text.substr(0, other));
        text.remove_prefix(other);
    }
}

std::string xmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    appendXmlText(out, text);
    return out;
}

}  // namespace qvaro
