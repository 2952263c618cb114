// Drawings whose pieces have no storage at all: a default string_view has a
// null data pointer, which the frame must never hand to memcpy. The sanitizer
// builds turn such a copy into a failure.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"

namespace qvaro {
namespace {

TEST(FrameEmptyPieces, NullPiecesAddOnlyRowMoves) {
    const std::vector<std::string_view> pieces = {std::string_view(), "A", std::string_view()};
    std::string frame = "old";
    composeDrawing(frame, 1, pieces, true);
    EXPECT_EQ(frame, "\x1b[1A\x1b[2K\r\nA\r\n\r\n");
    composeDrawing(frame, 3, pieces, false);
    EXPECT_EQ(frame, "A");
    composeDrawing(frame, 0, std::vector<std::string_view>{std::string_view()}, false);
    EXPECT_EQ(frame, "");
}

}  // namespace
}  // namespace qvaro
