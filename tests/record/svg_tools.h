#pragma once
// The outside tools the diagram tests check SVG files with: xmllint for
// well-formedness, rsvg-convert to render, Debian's python3 to read the PNG's pixels.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace qvaro::testing
