// Placeholder measure: one column per code point. Replaced by the Unicode-table
// implementation.
#include "console/width.h"

#include "console/style.h"

namespace qvaro {

bool eastAsianMode = false;

int CodePointWidth(char32_t codePoint) { return CodePointWidth(codePoint, eastAsianMode); }
int CodePointWidth(char32_t codePoint, bool) { return codePoint < 0x20 ? 0 : 1; }

std::int64_t DisplayWidth(std::string_view text) { return DisplayWidth(text, eastAsianMode); }
std::int64_t DisplayWidth(std::string_view text, bool) {
    std::int64_t width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80 && byte >= 0x20) ++width;
    }
    return width;
}

std::int64_t visibleWidth(std::string_view line) { return visibleWidth(line, eastAsianMode); }
std::int64_t visibleWidth(std::string_view line, bool eastAsian) {
    return DisplayWidth(stripSgr(line), eastAsian);
}

}  // namespace qvaro
