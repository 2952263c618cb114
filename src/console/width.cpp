// Display width: UTF-8 decoding, grapheme clusters and per-code-point widths.
#include "console/width.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "console/grapheme.h"
#include "console/style.h"
#include "console/unicode_tables.h"
#include "console/width_rules.h"
#include "core/text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvaro {

bool eastAsianMode = false;

bool inRanges(std::span<const unicode::CodePointRange> ranges, char32_t cp) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), cp,
        [](char32_t value, const unicode::CodePointRange& r) { return value < r.first; });
    return after != ranges.begin() && cp <= std::prev(after)->last;
}

int codePointWidthByRules(char32_t cp, bool eastAsian) {
    using namespace unicode;
    const bool zeroClass = inRanges(nonPrintingRanges, cp) || inRanges(combiningRanges, cp);
    if (!eastAsian) {
        if (cp < 0x20 || cp > 0x10FFFF) return 0;
        if ((cp >= 0x7F && cp <= 0x9F) || cp == 0xAD) return 0;
        if (cp < 0x300) return 1;
        if (inRanges(narrowRanges, cp)) return 1;
        if (zeroClass) return 0;
        if (inRanges(wideRanges, cp)) return 2;
        return 1;
    }
    if (cp > 0x10FFFF) return 0;
    if (zeroClass) return 0;
    if (inRanges(narrowRanges, cp)) return 1;
    if (inRanges(ambiguousRanges, cp) || inRanges(wideRanges, cp)) return 2;
    return 1;
}

int CodePointWidth(char32_t codePoint) { return CodePointWidth(codePoint, eastAsianMode); }

int CodePointWidth(char32_t codePoint, bool eastAsian) {
    if (codePoint > 0x10FFFF) return 0;
    return (unicode::codePointProperties(codePoint) >> (eastAsian ? 6 : 4)) & 3;
}

namespace {

bool isPrintableAscii(unsigned char b) { return b >= 0x20 && b < 0x7F; }
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the run of printable ASCII bytes (U+0020 to U+007E) that starts at p.
std::size_t printableAsciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* const start = p;
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compare: bytes from 0x80 up are negative and fail the first test.
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, belowSpace), _mm_cmplt_epi8(v, del));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ok));
        if (mask != 0xFFFF) return static_cast<std::size_t>(p - start) + std::countr_one(mask);
        p += 16;
    }
#else
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        const std::uint64_t below = (x - ones * 0x20) & ~x;
        const std::uint64_t y = x ^ (ones * 0x7F);
        const std::uint64_t isDel = (y - ones) & ~y;
        if (((x | below | isDel) & highs) != 0) break;
        p += 8;
    }
#endif
    while (p < end && isPrintableAscii(*p)) ++p;
    return static_cast<std::size_t>(p - start);
}

// Decodes the code point at p and moves p past it; a byte that begins no
// complete valid sequence is consumed alone and stands for U+FFFD.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    char32_t codePoint = 0;
    p += qvaro::decodeUtf8(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)),
        codePoint);
    return codePoint;
}

// Sums cluster widths over text fed in one or more pieces that follow each other.
class WidthCounter {
public:
    explicit WidthCounter(bool eastAsian) : widthShift_(eastAsian ? 6 : 4) {}

    void feed(const unsigned char* p, const unsigned char* end) {
        while (p < end) {
            // Printable ASCII characters each begin a cluster of width 1, unless the
            // previous code point is a prefix that takes the next one into its cluster.
            if (isPrintableAscii(*p) && state_.previous != GraphemeClass::Prepend) {
                const std::size_t run = printableAsciiRun(p, end);
                total_ += static_cast<std::int64_t>(run);
                p += run;
                state_ = afterPlainCharacter;
                clusterCounted_ = true;
                continue;
            }
            const char32_t cp = decodeUtf8(p, end);
            const std::uint8_t properties = unicode::codePointProperties(cp);
            if (advanceGrapheme(state_, static_cast<GraphemeClass>(properties & 0x0F))) {
                clusterCounted_ = false;
            }
            // A cluster is as wide as its first code point that has any width.
            const int width = (properties >> widthShift_) & 3;
            if (!clusterCounted_ && width != 0) {
                total_ += width;
                clusterCounted_ = true;
            }
        }
    }

    std::int64_t total() const { return total_; }

private:
    GraphemeState state_;
    bool clusterCounted_ = false;
    std::int64_t total_ = 0;
    unsigned widthShift_;
};

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Whether the text ends inside a multi-byte sequence that more bytes could complete.
bool endsMidSequence(std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(text[n - back]);
        if (isContinuation(b)) continue;
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back;
    }
    return false;
}

}  // namespace

std::int64_t DisplayWidth(std::string_view text) { return DisplayWidth(text, eastAsianMode); }

std::int64_t DisplayWidth(std::string_view text, bool eastAsian) {
    WidthCounter counter(eastAsian);
    counter.feed(bytes(text), bytes(text) + text.size());
    return counter.total();
}

std::int64_t visibleWidth(std::string_view line) { return visibleWidth(line, eastAsianMode); }

std::int64_t visibleWidth(std::string_view line, bool eastAsian) {
    // Measure the pieces between colour sequences in turn, carrying the cluster
    // state across, so that nothing is copied.
    WidthCounter counter(eastAsian);
    std::size_t from = 0;
    for (std::size_t esc = line.find('\x1b'); esc != std::string_view::npos;
         esc = line.find('\x1b', esc + 1)) {
        const std::size_t length = sgrSequenceLength(line, esc);
        if (length == 0) continue;
        const std::string_view piece = line.substr(from, esc - from);
        // A sequence cut by a colour sequence joins up once the colour is gone:
        // measure a copy without colour in that rare case.
        if (endsMidSequence(piece)) return DisplayWidth(stripSgr(line), eastAsian);
        counter.feed(bytes(piece), bytes(piece) + piece.size());
        from = esc + length;
        esc = from - 1;
    }
    const std::string_view rest = line.substr(from);
    counter.feed(bytes(rest), bytes(rest) + rest.size());
    return counter.total();
}

}  // namespace qvaro
