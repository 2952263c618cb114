/*
 * Hands messages to a user in a chosen order and checks what the user prints, holds back and
 * counts as done. Each receiveMessage call runs on the test's own thread against a clock that
 * stands still, so the text in the board's section can be compared byte for byte. The lines also
 * pass through the live area to a terminal that reads the completion counter at each drawing,
 * which shows whether a line was drawn before the counter went down. The counter must be raised by
 * the number of messages before the first of them is received.
 */
#include "simulation/user_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

constexpr std::int64_t Now = 1'700'000'123;

// A pipe that also notes the completion counter at every drawing.
class CountingTerminal final : public Terminal {
public:
    explicit CountingTerminal(CompletionCounter& wg) : wg_(wg) {}
    void write(std::string_view bytes) override { inner.write(bytes); }
    int windowColumns() override { return 0; }
    int reachableRows() override { return 0; }
    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        // Read before the drawing is passed on, so the value is the one that held while the line
        // was still on its way out.
        countAtDrawing.push_back(wg_.count());
        inner.drawRows(eraseRows, pieces);
    }
    RecordingTerminal inner;
    std::vector<std::int64_t> countAtDrawing;

private:
    // Only a reference, so the counter has to be declared before the terminal and outlive it.
    CompletionCounter& wg_;
};

struct Arrivals {
    // Must be a permutation of 1 to n: the test expects an empty buffer and the last number equal
    // to n at the end.
    std::vector<std::uint64_t> order;
    std::vector<std::string> lines;  // after the header, one per event
};

// The label carries a blank on both sides and another blank separates it from the text, which is
// why two stand after SUCCESS.
std::string display(std::uint64_t seq) {
    return " SUCCESS  RECEIVED MESSAGE AND DISPLAY, Timestamp 1700000123, Seq " +
           std::to_string(seq) + ", Type text, m" + std::to_string(seq) + "\n";
}
std::string fromBuffer(std::uint64_t seq) {
    return " SUCCESS  DISPLAY FROM BUFFER, Timestamp 1700000123, Seq " + std::to_string(seq) +
           ", Type text, m" + std::to_string(seq) + "\n";
}
std::string heldBack(std::uint64_t seq) {
    return " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp 1700000123, Seq " +
           std::to_string(seq) + ", Type text, m" + std::to_string(seq) + "\n";
}

class HoldBack : public testing::TestWithParam<Arrivals> {};

TEST_P(HoldBack, DisplaysInSequenceOrderWithExactLines) {
    const ColourGuard colour(false);
    SectionBoard board;
    // Section 3 already holds user 2's header, so the final comparison also shows that lines are
    // appended and the header is kept.
    board.outputs[3] = "\n#### User  2\n\n";
    CompletionCounter wg;
    CountingTerminal terminal(wg);
    LiveArea area(terminal);
    // One nanosecond short of the next second. The expected 1700000123 thus proves that the time
    // is cut and not rounded, which would give 1700000124.
    FakeClock clock(Now * NanosPerSecond + 999'999'999);
    const Reporter reporter{board, area, clock};

    const auto& order = GetParam().order;
    wg.raise(static_cast<std::int64_t>(order.size()));
    UserState state;
    for (const std::uint64_t seq : order) {
        receiveMessage(state, MulticastMessage{seq, "m" + std::to_string(seq), "text"}, 3, reporter,
                       wg);
    }

    std::string expected = "\n#### User  2\n\n";
    for (const auto& line : GetParam().lines) expected += line;
    EXPECT_EQ(board.outputs[3], expected);
    EXPECT_EQ(state.localSeq, order.size());
    EXPECT_TRUE(state.buffer.empty());
    EXPECT_EQ(wg.count(), 0);

    // Each display lowers the counter only after its line has been drawn.
    ASSERT_EQ(terminal.countAtDrawing.size(), GetParam().lines.size());
    // For the order 3, 2, 1 the counts seen are 3, 3, 3, 2, 1: the two held-back lines lower
    // nothing, and each display lowers the counter after its own drawing.
    std::int64_t outstanding = static_cast<std::int64_t>(order.size());
    for (std::size_t i = 0; i < GetParam().lines.size(); ++i) {
        EXPECT_EQ(terminal.countAtDrawing[i], outstanding) << i;
        // The comma keeps the first search to direct displays, and the second finds drained ones.
        // A held-back line says TO BUFFER and matches neither.
        if (GetParam().lines[i].find("DISPLAY,") != std::string::npos ||
            GetParam().lines[i].find("FROM BUFFER") != std::string::npos) {
            --outstanding;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, HoldBack,
    testing::Values(
        Arrivals{{1, 2, 3}, {display(1), display(2), display(3)}},
        Arrivals{{3, 2, 1}, {heldBack(3), heldBack(2), display(1), fromBuffer(2), fromBuffer(3)}},
        Arrivals{{2, 4, 1, 3},
                 {heldBack(2), heldBack(4), display(1), fromBuffer(2), display(3), fromBuffer(4)}},
        Arrivals{{5, 4, 3, 2, 1},
                 {heldBack(5), heldBack(4), heldBack(3), heldBack(2), display(1), fromBuffer(2),
                  fromBuffer(3), fromBuffer(4), fromBuffer(5)}}));

TEST(HoldBack, ColouredLinesUseTheirPresets) {
    const ColourGuard colour(true);
    SectionBoard board;
    CompletionCounter wg;
    wg.raise(2);
    RecordingTerminal pipe;
    LiveArea area(pipe);
    FakeClock clock(Now * NanosPerSecond);
    const Reporter reporter{board, area, clock};
    UserState state;
    receiveMessage(state, MulticastMessage{2, "b", "video"}, 2, reporter, wg);
    receiveMessage(state, MulticastMessage{1, "a", "image"}, 2, reporter, wg);
    // Every label and text opens its colour twice and resets it twice, and the bytes are compared
    // as they are. Held-back lines are cyan, both kinds of display green.
    EXPECT_EQ(board.outputs[2],
              "\x1b[30;46m\x1b[30;46m INFO \x1b[0m\x1b[0m \x1b[96m\x1b[96mRECEIVED MESSAGE AND "
              "ADDED TO BUFFER, Timestamp 1700000123, Seq 2, Type video, b\x1b[0m\x1b[0m\n"
              "\x1b[30;42m\x1b[30;42m SUCCESS \x1b[0m\x1b[0m \x1b[32m\x1b[32mRECEIVED MESSAGE AND "
              "DISPLAY, Timestamp 1700000123, Seq 1, Type image, a\x1b[0m\x1b[0m\n"
              "\x1b[30;42m\x1b[30;42m SUCCESS \x1b[0m\x1b[0m \x1b[32m\x1b[32mDISPLAY FROM BUFFER, "
              "Timestamp 1700000123, Seq 2, Type video, b\x1b[0m\x1b[0m\n");
}

}  // namespace
}  // namespace qvaro
