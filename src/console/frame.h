#pragma once
// The bytes of one live-area drawing on a terminal driven by control sequences.

#include <span>
#include <string>
#include <string_view>

namespace qvaro {

// Composes one drawing into `frame` (its earlier content is replaced, its
// capacity kept): on a console, "ESC[1A ESC[2K" per erased row, then each piece
// followed by CR LF; otherwise only the pieces, run together.
void composeDrawing(std::string& frame, int eraseRows, std::span<const std::string_view> pieces,
                    bool console);

}  // namespace qvaro
