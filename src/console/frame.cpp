#include "console/frame.h"

#include <cstring>

namespace qvaro {

namespace {

constexpr std::string_view MoveUpAndEraseRow = "\x1b[1A\x1b[2K";
// Carriage return and line feed: the start of the next row, and a scroll when
// the cursor stands on the last row of the screen.
constexpr std::string_view NextRowStart = "\r\n";

}  // namespace

void composeDrawing(std::string& frame, int eraseRows, std::span<const std::string_view> pieces,
                    bool console) {
    const std::size_t erase = console && eraseRows > 0 ? static_cast<std::size_t>(eraseRows) : 0;
    std::size_t total = erase * MoveUpAndEraseRow.size();
    for (const auto piece : pieces) total += piece.size();
    if (console) total += pieces.size() * NextRowStart.size();

    // Sized once, then filled through a pointer: a board has thousands of rows,
    // and a per-row append costs more than copying the row.
    frame.resize(total);
    char* out = frame.data();
    for (std::size_t i = 0; i < erase; ++i) {
        std::memcpy(out, MoveUpAndEraseRow.data(), MoveUpAndEraseRow.size());
        out += MoveUpAndEraseRow.size();
    }
    for (const auto piece : pieces) {
        // An empty piece may have no storage at all: memcpy from a null pointer
        // is undefined even for zero bytes.
        if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
        if (console) {
            std::memcpy(out, NextRowStart.data(), NextRowStart.size());
            out += NextRowStart.size();
        }
    }
}

}  // namespace qvaro
