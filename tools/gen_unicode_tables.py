#!/usr/bin/env python3
"""Generates src/console/unicode_tables.{h,cpp} from the Unicode data files.

Usage: tools/gen_unicode_tables.py [UNICODE_DIR] [OUTPUT_DIR]
  UNICODE_DIR defaults to ../shared/unicode beside the project,
  OUTPUT_DIR to src/console in the project.

Inputs:
  EastAsianWidth-13.0.0.txt        wide (W, F), ambiguous (A) and narrow (Na) classes
  GraphemeBreakProperty-12.0.0.txt grapheme cluster break property
  emoji-data-12.0.txt              Extended_Pictographic

Outputs (committed; the build never runs this script):
  unicode_tables.h    the five width classes as sorted, merged range lists, and the
                      declarations of the segmentation tables
  unicode_tables.cpp  the grapheme break and Extended_Pictographic range lists, and a
                      two-stage lookup table with one byte per code point: the
                      segmentation class and the column width in both modes

The width of each code point in the lookup table is computed here from the class
lists by the two ordered rule lists (East Asian mode off and on); the C++ side
evaluates the same rules over the same lists and its tests compare the two for
every code point.
"""

import os
import sys
from bisect import bisect_right

MAX_CODE_POINT = 0x10FFFF

# Classes that are given literally rather than taken from a data file.
NON_PRINTING = [
    (0x0000, 0x001F), (0x007F, 0x009F), (0x00AD, 0x00AD), (0x070F, 0x070F),
    (0x180B, 0x180E), (0x200B, 0x200F), (0x2028, 0x202E), (0x206A, 0x206F),
    (0xD800, 0xDFFF), (0xFEFF, 0xFEFF), (0xFFF9, 0xFFFB), (0xFFFE, 0xFFFF),
]

COMBINING = [
    (0x0300, 0x036F), (0x0483, 0x0489), (0x07EB, 0x07F3), (0x0C00, 0x0C00),
    (0x0C04, 0x0C04), (0x0D00, 0x0D01), (0x135D, 0x135F), (0x1A7F, 0x1A7F),
    (0x1AB0, 0x1AC0), (0x1B6B, 0x1B73), (0x1DC0, 0x1DF9), (0x1DFB, 0x1DFF),
    (0x20D0, 0x20F0), (0x2CEF, 0x2CF1), (0x2DE0, 0x2DFF), (0x3099, 0x309A),
    (0xA66F, 0xA672), (0xA674, 0xA67D), (0xA69E, 0xA69F), (0xA6F0, 0xA6F1),
    (0xA8E0, 0xA8F1), (0xFE20, 0xFE2F), (0x101FD, 0x101FD), (0x10376, 0x1037A),
    (0x10EAB, 0x10EAC), (0x10F46, 0x10F50), (0x11300, 0x11301), (0x1133B, 0x1133C),
    (0x11366, 0x1136C), (0x11370, 0x11374), (0x16AF0, 0x16AF4), (0x1D165, 0x1D169),
    (0x1D16D, 0x1D172), (0x1D17B, 0x1D182), (0x1D185, 0x1D18B), (0x1D1AA, 0x1D1AD),
    (0x1D242, 0x1D244), (0x1E000, 0x1E006), (0x1E008, 0x1E018), (0x1E01B, 0x1E021),
    (0x1E023, 0x1E024), (0x1E026, 0x1E02A), (0x1E8D0, 0x1E8D6),
]

NARROW_EXPECTED = [
    (0x0020, 0x007E), (0x00A2, 0x00A3), (0x00A5, 0x00A6), (0x00AC, 0x00AC),
    (0x00AF, 0x00AF), (0x27E6, 0x27ED), (0x2985, 0x2986),
]

# Segmentation classes, in the order of the C++ enum GraphemeClass.
# Extended_Pictographic code points all have the break property Other in these
# data files (checked below), so one class number covers both properties.
GRAPHEME_CLASSES = [
    "Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
    "Prepend", "SpacingMark", "L", "V", "T", "LV", "LVT", "Extended_Pictographic",
]
CPP_CLASS_NAMES = {
    "Other": "Other", "CR": "CR", "LF": "LF", "Control": "Control", "Extend": "Extend",
    "ZWJ": "ZWJ", "Regional_Indicator": "RegionalIndicator", "Prepend": "Prepend",
    "SpacingMark": "SpacingMark", "L": "L", "V": "V", "T": "T", "LV": "LV", "LVT": "LVT",
    "Extended_Pictographic": "ExtendedPictographic",
}

BLOCK_SHIFT = 7
BLOCK_SIZE = 1 << BLOCK_SHIFT


def parse_ranges(path, wanted=None):
    """Yields (first, last, value) for every data line of a UCD-style file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            fields = [x.strip() for x in data.split(";")]
            cps, value = fields[0], fields[1]
            if wanted is not None and value not in wanted:
                continue
            if ".." in cps:
                first, last = (int(x, 16) for x in cps.split(".."))
            else:
                first = last = int(cps, 16)
            yield first, last, value


def merge(ranges):
    """Sorts and joins overlapping or adjacent ranges."""
    out = []
    for first, last in sorted(ranges):
        if out and first <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(last, out[-1][1]))
        else:
            out.append((first, last))
    return out


class RangeSet:
    def __init__(self, ranges):
        self.ranges = ranges
        self.firsts = [r[0] for r in ranges]

    def __contains__(self, cp):
        i = bisect_right(self.firsts, cp) - 1
        return i >= 0 and cp <= self.ranges[i][1]


def width_off(cp, cls):
    if cp < 0x20 or cp > MAX_CODE_POINT:
        return 0
    if 0x7F <= cp <= 0x9F or cp == 0xAD:
        return 0
    if cp < 0x300:
        return 1
    if cp in cls["narrow"]:
        return 1
    if cp in cls["nonPrinting"] or cp in cls["combining"]:
        return 0
    if cp in cls["wide"]:
        return 2
    return 1


def width_on(cp, cls):
    if cp > MAX_CODE_POINT:
        return 0
    if cp in cls["nonPrinting"] or cp in cls["combining"]:
        return 0
    if cp in cls["narrow"]:
        return 1
    if cp in cls["ambiguous"] or cp in cls["wide"]:
        return 2
    return 1


def hex_cp(cp):
    return "0x%04X" % cp


def range_array(name, ranges, comment):
    lines = ["// %s" % comment,
             "inline constexpr std::array<CodePointRange, %d> %s{{" % (len(ranges), name)]
    row = []
    for first, last in ranges:
        row.append("{%s, %s}," % (hex_cp(first), hex_cp(last)))
        if len(row) == 4:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("}};")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    project = os.path.dirname(here)
    unicode_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(project, "..", "shared", "unicode")
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(project, "src", "console")

    eaw = {}
    for first, last, value in parse_ranges(os.path.join(unicode_dir, "EastAsianWidth-13.0.0.txt")):
        eaw.setdefault(value, []).append((first, last))
    # Only the code points the file lists explicitly: the unassigned code points that
    # default to W (CJK blocks, planes 2 and 3) are already covered by explicit
    # ranges in this version, so adding the defaults changes nothing.
    wide = merge(eaw["W"] + eaw["F"])
    ambiguous = merge(eaw["A"])
    narrow = merge(eaw["Na"])
    assert narrow == NARROW_EXPECTED, narrow
    assert len(NON_PRINTING) == 12 and len(COMBINING) == 43
    assert merge(NON_PRINTING) == NON_PRINTING and merge(COMBINING) == COMBINING
    assert len(wide) == 116, len(wide)
    assert wide[0] == (0x1100, 0x115F) and wide[-1] == (0x30000, 0x3FFFD)
    assert len(ambiguous) == 179, len(ambiguous)

    cls = {
        "nonPrinting": RangeSet(NON_PRINTING),
        "combining": RangeSet(COMBINING),
        "narrow": RangeSet(narrow),
        "wide": RangeSet(wide),
        "ambiguous": RangeSet(ambiguous),
    }

    gcb = [(f, l, v) for f, l, v in parse_ranges(
        os.path.join(unicode_dir, "GraphemeBreakProperty-12.0.0.txt"))]
    pict = merge([(f, l) for f, l, _ in parse_ranges(
        os.path.join(unicode_dir, "emoji-data-12.0.txt"), {"Extended_Pictographic"})])

    klass = bytearray(MAX_CODE_POINT + 1)  # 0 = Other
    for first, last, value in gcb:
        n = GRAPHEME_CLASSES.index(value)
        for cp in range(first, last + 1):
            assert klass[cp] == 0
            klass[cp] = n
    pict_class = GRAPHEME_CLASSES.index("Extended_Pictographic")
    for first, last in pict:
        for cp in range(first, last + 1):
            assert klass[cp] == 0, "Extended_Pictographic with a break property: %X" % cp
            klass[cp] = pict_class

    # Grapheme break ranges: adjacent ranges of one value joined.
    gcb_ranges = []
    for first, last, value in sorted(gcb):
        if gcb_ranges and gcb_ranges[-1][2] == value and gcb_ranges[-1][1] + 1 == first:
            gcb_ranges[-1] = (gcb_ranges[-1][0], last, value)
        else:
            gcb_ranges.append((first, last, value))

    # One byte per code point: bits 0-3 the class, bits 4-5 the width with East Asian
    # mode off, bits 6-7 the width with it on.
    props = bytearray(MAX_CODE_POINT + 1)
    for cp in range(MAX_CODE_POINT + 1):
        props[cp] = klass[cp] | (width_off(cp, cls) << 4) | (width_on(cp, cls) << 6)

    blocks = {}
    block_list = []
    stage1 = []
    for start in range(0, MAX_CODE_POINT + 1, BLOCK_SIZE):
        block = bytes(props[start:start + BLOCK_SIZE])
        if block not in blocks:
            blocks[block] = len(block_list)
            block_list.append(block)
        stage1.append(blocks[block])
    assert len(block_list) < 65536

    header = f"""#pragma once
// Generated by tools/gen_unicode_tables.py from EastAsianWidth-13.0.0.txt,
// GraphemeBreakProperty-12.0.0.txt and emoji-data-12.0.txt. Do not edit.

#include <array>
#include <cstdint>

namespace qvaro::unicode {{

// An inclusive range of code points.
struct CodePointRange {{
    char32_t first;
    char32_t last;
}};

// clang-format off
{range_array("nonPrintingRanges", NON_PRINTING, "Non-printing code points: controls, format characters, surrogates, noncharacters.")}

{range_array("combiningRanges", COMBINING, "Combining marks that take no column of their own.")}

{range_array("narrowRanges", narrow, "East Asian Width Na.")}

{range_array("wideRanges", wide, "East Asian Width W or F, adjacent ranges joined.")}

{range_array("ambiguousRanges", ambiguous, "East Asian Width A, adjacent ranges joined.")}
// clang-format on

// Segmentation class of a code point: its grapheme cluster break property, with
// Extended_Pictographic (whose break property is always Other) as a class of its own.
enum class GraphemeClass : std::uint8_t {{
{chr(10).join("    %s = %d," % (CPP_CLASS_NAMES[c], i) for i, c in enumerate(GRAPHEME_CLASSES))}
}};
inline constexpr int GraphemeClassCount = {len(GRAPHEME_CLASSES)};

// An inclusive range of code points sharing one grapheme cluster break property.
struct GraphemeRange {{
    char32_t first;
    char32_t last;
    GraphemeClass value;
}};

// Every code point with a break property other than Other, sorted.
extern const std::array<GraphemeRange, {len(gcb_ranges)}> graphemeBreakRanges;
// Every Extended_Pictographic code point, sorted.
extern const std::array<CodePointRange, {len(pict)}> extendedPictographicRanges;

// Two-stage lookup, one byte per code point: bits 0-3 the GraphemeClass, bits 4-5
// the column width with East Asian mode off, bits 6-7 the width with it on.
inline constexpr int PropertyBlockShift = {BLOCK_SHIFT};
extern const std::array<std::uint16_t, {len(stage1)}> propertyBlockIndex;
extern const std::array<std::uint8_t, {len(block_list) * BLOCK_SIZE}> propertyBlocks;

inline std::uint8_t codePointProperties(char32_t cp) {{
    return propertyBlocks[(static_cast<std::size_t>(propertyBlockIndex[cp >> PropertyBlockShift])
                           << PropertyBlockShift) |
                          (cp & ((1u << PropertyBlockShift) - 1))];
}}

}}  // namespace qvaro::unicode
"""

    src = ["// Generated by tools/gen_unicode_tables.py. Do not edit.",
           '#include "console/unicode_tables.h"',
           "",
           "namespace qvaro::unicode {",
           "",
           "// clang-format off",
           "const std::array<GraphemeRange, %d> graphemeBreakRanges{{" % len(gcb_ranges)]
    for first, last, value in gcb_ranges:
        src.append("    {%s, %s, GraphemeClass::%s}," % (hex_cp(first), hex_cp(last),
                                                          CPP_CLASS_NAMES[value]))
    src.append("}};")
    src.append("")
    src.append("const std::array<CodePointRange, %d> extendedPictographicRanges{{" % len(pict))
    for i in range(0, len(pict), 4):
        src.append("    " + " ".join("{%s, %s}," % (hex_cp(f), hex_cp(l)) for f, l in pict[i:i + 4]))
    src.append("}};")
    src.append("")
    src.append("const std::array<std::uint16_t, %d> propertyBlockIndex{{" % len(stage1))
    for i in range(0, len(stage1), 16):
        src.append("    " + " ".join("%d," % x for x in stage1[i:i + 16]))
    src.append("}};")
    src.append("")
    src.append("const std::array<std::uint8_t, %d> propertyBlocks{{" % (len(block_list) * BLOCK_SIZE))
    for n, block in enumerate(block_list):
        src.append("    // block %d" % n)
        for i in range(0, BLOCK_SIZE, 16):
            src.append("    " + " ".join("0x%02X," % b for b in block[i:i + 16]))
    src.append("}};")
    src.append("// clang-format on")
    src.append("")
    src.append("}  // namespace qvaro::unicode")
    src.append("")

    with open(os.path.join(out_dir, "unicode_tables.h"), "w", encoding="utf-8") as f:
        f.write(header)
    with open(os.path.join(out_dir, "unicode_tables.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(src))

    print("wide %d, ambiguous %d, narrow %d, grapheme break %d, extended pictographic %d, "
          "lookup blocks %d (%d bytes)" % (len(wide), len(ambiguous), len(narrow), len(gcb_ranges),
                                            len(pict), len(block_list),
                                            len(block_list) * BLOCK_SIZE + 2 * len(stage1)))


if __name__ == "__main__":
    main()
