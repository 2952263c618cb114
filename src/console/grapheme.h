#pragma once
// Extended grapheme clusters: where one user-perceived character ends and the
// next begins. Rules GB3 to GB13 and GB999 of the Unicode text segmentation
// algorithm (without the Indic conjunct rule), with Unicode 12 properties.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "console/unicode_tables.h"

namespace qvaro {

using unicode::GraphemeClass;

// Segmentation class of a code point; Other for anything above U+10FFFF.
inline GraphemeClass graphemeClassOf(char32_t cp) {
    if (cp > 0x10FFFF) return GraphemeClass::Other;
    return static_cast<GraphemeClass>(unicode::codePointProperties(cp) & 0x0F);
}

namespace grapheme_detail {

// What the pair (previous class, next class) alone says about a boundary
// between them; two pairs need the state of the text before them.
enum class PairRule : unsigned char { Break, Keep, EmojiZwj, RegionalPair };

constexpr PairRule pairRule(GraphemeClass prev, GraphemeClass next) {
    using C = GraphemeClass;
    const auto isControl = [](C c) { return c == C::Control || c == C::CR || c == C::LF; };
    if (prev == C::CR && next == C::LF) return PairRule::Keep;       // GB3
    if (isControl(prev) || isControl(next)) return PairRule::Break;  // GB4, GB5
    if (prev == C::L && (next == C::L || next == C::V || next == C::LV || next == C::LVT))
        return PairRule::Keep;  // GB6
    if ((prev == C::LV || prev == C::V) && (next == C::V || next == C::T))
        return PairRule::Keep;                                                         // GB7
    if ((prev == C::LVT || prev == C::T) && next == C::T) return PairRule::Keep;       // GB8
    if (next == C::Extend || next == C::ZWJ) return PairRule::Keep;                    // GB9
    if (next == C::SpacingMark) return PairRule::Keep;                                 // GB9a
    if (prev == C::Prepend) return PairRule::Keep;                                     // GB9b
    if (prev == C::ZWJ && next == C::ExtendedPictographic) return PairRule::EmojiZwj;  // GB11
    if (prev == C::RegionalIndicator && next == C::RegionalIndicator)
        return PairRule::RegionalPair;  // GB12, GB13
    return PairRule::Break;             // GB999
}

constexpr auto makePairTable() {
    constexpr int n = unicode::GraphemeClassCount;
    std::array<PairRule, n * n> table{};
    for (int p = 0; p < n; ++p)
        for (int x = 0; x < n; ++x)
            table[static_cast<std::size_t>(p * n + x)] =
                pairRule(static_cast<GraphemeClass>(p), static_cast<GraphemeClass>(x));
    return table;
}

inline constexpr auto pairTable = makePairTable();

}  // namespace grapheme_detail

// The part of the text before a code point that the boundary rules look at.
// The initial state stands for the start of the text: the first code point
// always begins a cluster.
struct GraphemeState {
    GraphemeClass previous = GraphemeClass::Control;
    // The code points since the last Extended_Pictographic one are all Extend.
    bool inPictographic = false;
    // The previous code point is a ZWJ that follows Extended_Pictographic Extend*.
    bool pictographicZwj = false;
    // The run of regional indicators that ends at the previous code point is odd.
    bool oddRegionalIndicators = false;
};

// Whether a cluster begins at a code point of class `next`; moves the state past it.
inline bool advanceGrapheme(GraphemeState& state, GraphemeClass next) {
    using grapheme_detail::PairRule;
    const PairRule rule = grapheme_detail::pairTable[static_cast<std::size_t>(state.previous) *
                                                         unicode::GraphemeClassCount +
                                                     static_cast<std::size_t>(next)];
    bool boundary = rule == PairRule::Break;
    if (rule == PairRule::EmojiZwj) boundary = !state.pictographicZwj;
    if (rule == PairRule::RegionalPair) boundary = !state.oddRegionalIndicators;

    state.pictographicZwj = next == GraphemeClass::ZWJ && state.inPictographic;
    if (next == GraphemeClass::ExtendedPictographic) {
        state.inPictographic = true;
    } else if (next != GraphemeClass::Extend) {
        state.inPictographic = false;
    }
    state.oddRegionalIndicators =
        next == GraphemeClass::RegionalIndicator &&
        !(state.previous == GraphemeClass::RegionalIndicator && state.oddRegionalIndicators);
    state.previous = next;
    return boundary;
}

// The state right after a code point of class Other that began its own cluster
// (a printable ASCII character, for instance).
inline constexpr GraphemeState afterPlainCharacter{GraphemeClass::Other, false, false, false};

// Index of the first code point of every cluster of the text, in order; empty
// for an empty text.
std::vector<std::size_t> graphemeBoundaries(std::u32string_view codePoints);

}  // namespace qvaro
