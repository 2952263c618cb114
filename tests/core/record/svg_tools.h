#pragma once
// The outside tools the diagram tests check SVG files with: xmllint for
// well-formedness, rsvg-convert to render, Debian's python3 to read the PNG's pixels.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace qvaro::testing {

inline bool toolPresent(const char* path) { return std::filesystem::exists(path); }

inline std::filesystem::path writeTempFile(const std::string& name, const std::string& content) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qvaro_record_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Standard output and exit status of a shell command.
inline std::pair<std::string, int> runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A Python function that decodes a PNG (8 bits a channel, no interlace):
// pixels(name) gives width, height, bytes a pixel and the rows' bytes.
inline const std::string PngPixelsPython = R"PY(
import struct, sys, zlib
def pixels(name):
    data = open(name, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
        if kind == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4, 0: 1, 4: 2}[colour]
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    out = bytearray()
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, h, bpp, out
)PY";

// "WIDTH HEIGHT INKED" of a PNG: its size and how many pixels are darker than light grey.
inline const std::string PngInkScript = PngPixelsPython + R"PY(
w, h, bpp, rows = pixels(sys.argv[1])
inked = 0
for x in range(0, len(rows), bpp):
    if rows[x] < 160 or (bpp >= 3 and (rows[x + 1] < 160 or rows[x + 2] < 160)):
        inked += 1
print(w, h, inked)
)PY";

// Pixels of two PNGs of one size that differ by more than a quarter in a channel.
inline const std::string PngDifferenceScript = PngPixelsPython + R"PY(
w1, h1, bpp, one = pixels(sys.argv[1])
w2, h2, bpp2, two = pixels(sys.argv[2])
if (w1, h1, bpp) != (w2, h2, bpp2):
    print(w1 * h1, w1 * h1)
else:
    differ = sum(1 for k in range(0, len(one), bpp)
                 if max(abs(one[k + j] - two[k + j]) for j in range(bpp)) > 64)
    print(differ, w1 * h1)
)PY";

// Two SVG files rendered by rsvg-convert and compared pixel by pixel: how many
// differ, of how many; `differ` stays -1 when a tool failed, and `said` says why.
struct PixelDifference {
    long differ = -1;
    long total = 0;
    std::string said;
};
inline PixelDifference renderedDifference(const std::filesystem::path& one,
                                          const std::filesystem::path& two) {
    PixelDifference difference;
    const auto script = writeTempFile(one.stem().string() + "-difference.py", PngDifferenceScript);
    std::vector<std::filesystem::path> pngs;
    for (const auto& svg : {one, two}) {
        pngs.push_back(std::filesystem::path(svg).replace_extension(".png"));
        const auto [out, status] = runCommand("/usr/bin/rsvg-convert -o '" + pngs.back().string() +
                                              "' '" + svg.string() + "' 2>&1");
        if (status != 0) difference.said = out;
    }
    if (difference.said.empty()) {
        const auto [out, status] = runCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                              pngs[0].string() + "' '" + pngs[1].string() + "'");
        difference.said = out;
        std::istringstream fields(out);
        long differ = -1, total = 0;
        if (status == 0 && fields >> differ >> total) {
            difference.differ = differ;
            difference.total = total;
        }
    }
    for (const auto& path : {script, pngs[0], pngs[1]}) std::filesystem::remove(path);
    return difference;
}

// Checks the texts of a diagram file as a reader sees them: each text's box (a
// character counted as 0.6 of its font size, the box as high as the font size) lies
// inside the viewBox and overlaps no other text's box; every arrival dot's numbers
// are written by a number label near it. Prints one line,
// "texts T outside O overlaps V unlabelled U", then one line per fault; exit status
// 1 when there was any.
inline const std::string SvgTextCheckScript = R"PY(
import re, sys
import xml.etree.ElementTree as ET
NS = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
vx, vy, vw, vh = (float(v) for v in root.get('viewBox').split())
boxes, numbers, dots, faults = [], [], [], []
def walk(node, inherited):
    attrs = dict(inherited)
    for key in ('font-size', 'text-anchor', 'class'):
        if node.get(key) is not None:
            attrs[key] = node.get(key)
    tag = node.tag.replace(NS, '')
    if tag == 'text':
        text = ''.join(node.itertext())
        size = float(attrs.get('font-size', 16))
        width = 0.6 * size * len(text)
        x, y = float(node.get('x', 0)), float(node.get('y', 0))
        anchor = attrs.get('text-anchor', 'start')
        left = x - (width / 2 if anchor == 'middle' else width if anchor == 'end' else 0)
        box = (left, y - 0.8 * size, left + width, y + 0.2 * size, text)
        boxes.append(box)
        if 'number' in (node.get('class') or ''):
            numbers.append(box)
        return
    if tag == 'circle' and 'arrival' in (node.get('class') or ''):
        title = node.find(NS + 'title')
        seqs = [int(m) for m in re.findall(r'(?:^|\n)Seq ([0-9]+)', title.text if title is not None else '')]
        dots.append((float(node.get('cx')), float(node.get('cy')), seqs))
    for child in node:
        walk(child, attrs)
walk(root, {})
outside = [b for b in boxes if b[0] < vx - 0.01 or b[1] < vy - 0.01 or b[2] > vx + vw + 0.01 or b[3] > vy + vh + 0.01]
for b in outside:
    faults.append('outside: %r' % (b,))
overlaps = 0
ordered = sorted(boxes)
for i, a in enumerate(ordered):
    for b in ordered[i + 1:]:
        if b[0] >= a[2] - 0.01:
            break
        if a[1] < b[3] - 0.01 and b[1] < a[3] - 0.01:
            overlaps += 1
            faults.append('overlap: %r %r' % (a, b))
def names(text, seq):
    parts = text.split('\u2013')
    if len(parts) == 2 and parts[0].isdigit() and parts[1].isdigit():
        return int(parts[0]) <= seq <= int(parts[1])
    return text.isdigit() and int(text) == seq
unlabelled = 0
for cx, cy, seqs in dots:
    for seq in seqs:
        near = [b for b in numbers if names(b[4], seq) and b[0] - 40 < cx < b[2] + 40 and b[1] - 40 < cy < b[3] + 40]
        if not near:
            unlabelled += 1
            faults.append('unlabelled: copy %d at %.1f,%.1f' % (seq, cx, cy))
print('texts %d outside %d overlaps %d unlabelled %d' % (len(boxes), len(outside), overlaps, unlabelled))
for f in faults[:40]:
    print(f)
sys.exit(1 if faults else 0)
)PY";

}  // namespace qvaro::testing
