// Cost of one redraw of the live board (rows taken from the board, frame composed,
// written to /dev/null) against the floor of copying the frame's bytes once and
// writing them with one write(2). Outputs: a pipe (every row, every time), a
// console tall enough for the whole board, and a 120x50 console, which shows
// only the bottom rows and should cost the same at any board size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "console/board.h"
#include "console/frame.h"
#include "console/label.h"
#include "console/live_area.h"
#include "console/style.h"
#include "console/terminal.h"

namespace {

using namespace qvaro;

int devNull() {
    static const int fd = ::open("/dev/null", O_WRONLY);
    return fd;
}

// Composes each drawing into one reused buffer with the POSIX back end's code and
// writes it with one write to /dev/null; plays a console of a given size or a pipe.
class DevNullTerminal final : public Terminal {
public:
    DevNullTerminal(bool console, int columns, int rows)
        : console_(console), columns_(columns), rows_(rows) {}

    void write(std::string_view bytes) override {
        lastWrite = bytes.size();
        if (::write(devNull(), bytes.data(), bytes.size()) < 0) lastWrite = 0;
    }
    int windowColumns() override { return console_ ? columns_ : 0; }
    int reachableRows() override { return console_ ? rows_ : 0; }
    void drawRows(int eraseRows, std::span<const std::string_view> pieces) override {
        composeDrawing(frame_, eraseRows, pieces, console_);
        write(frame_);
    }

    std::size_t lastWrite = 0;

private:
    bool console_;
    int columns_;
    int rows_;
    std::string frame_;
};

// A board of about `rows` rows of coloured log lines spread over the sections
// the way a run fills them.
std::unique_ptr<SectionBoard> makeBoard(int rows) {
    colourEnabled = true;
    auto board = std::make_unique<SectionBoard>();
    board->outputs[0] = renderSectionHeader("Main", 1);
    board->outputs[1] = renderSectionHeader("Sequencer", 2);
    for (int i = 0; i < 3; ++i) {
        board->outputs[static_cast<std::size_t>(2 + i)] =
            renderSectionHeader("User  " + std::to_string(i + 1), 3 + i);
    }
    const std::int64_t now = 1'700'000'000;
    for (int line = 16; line < rows; ++line) {
        const auto seq = static_cast<std::uint64_t>(line / 8 + 1);
        switch (line % 8) {
            case 0:
                board->outputs[0] += SuccessLabel.renderFormatLine(
                    "SENT MESSAGE, Timestamp %v, Type %s, %s", {now, "image", "holiday"});
                break;
            case 1:
                board->outputs[1] += InfoLabel.renderFormatLine(
                    "RECEIVED MESSAGE, Timestamp %v, Type %s, %s", {now, "image", "holiday"});
                break;
            case 2:
            case 3:
            case 4:
                board->outputs[1] += SuccessLabel.renderFormatLine(
                    "SENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
                    {line % 8 - 1, now, seq, "image", "holiday"});
                break;
            default:
                board->outputs[static_cast<std::size_t>(line % 8 - 3)] += SuccessLabel.renderFormat(
                    "RECEIVED MESSAGE AND DISPLAY, Timestamp %v, Seq %d, Type %s, %s\n",
                    {now, seq, "image", "holiday"});
        }
    }
    return board;
}

// The output of a benchmark: 0 a pipe, 1 a console of 300x100000 (the whole
// board shows), 2 a console of 120x50.
struct Output {
    bool console;
    int columns;
    int rows;
    const char* label;
};

Output outputOf(std::int64_t kind) {
    if (kind == 1) return {true, 300, 100000, "console 300x100000"};
    if (kind == 2) return {true, 120, 50, "console 120x50"};
    return {false, 0, 0, "pipe"};
}

// One event as the run reports it: printMessage of the empty text redraws the
// whole board without growing it.
void BM_Redraw(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const Output output = outputOf(state.range(1));
    auto board = makeBoard(rows);
    DevNullTerminal terminal(output.console, output.columns, output.rows);
    LiveArea area(terminal);
    area.start();
    printMessage(*board, "", 0, area);
    for (auto _ : state) {
        printMessage(*board, "", 0, area);
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = area.drawnRows();
    state.counters["frame_bytes"] = static_cast<double>(terminal.lastWrite);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(terminal.lastWrite));
    state.SetLabel(output.label);
}

// The literal way, for comparison: the board joined into one text with
// getAllSectionOutputString, then split again at its line feeds by the area.
void BM_RedrawJoinedText(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const Output output = outputOf(state.range(1));
    auto board = makeBoard(rows);
    DevNullTerminal terminal(output.console, output.columns, output.rows);
    LiveArea area(terminal);
    area.start();
    area.redraw(board->getAllSectionOutputString());
    std::string text;
    for (auto _ : state) {
        std::lock_guard lock(board->m);
        board->buildAllSectionOutputString(text);
        area.redraw(text);
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(terminal.lastWrite);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(terminal.lastWrite));
    state.SetLabel(output.label);
}

// The floor: the same frame's bytes copied once and written once.
void BM_Floor(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const Output output = outputOf(state.range(1));
    auto board = makeBoard(rows);
    DevNullTerminal terminal(output.console, output.columns, output.rows);
    LiveArea area(terminal);
    area.start();
    printMessage(*board, "", 0, area);
    printMessage(*board, "", 0, area);
    const std::size_t size = terminal.lastWrite;
    const std::string source(size, 'x');
    std::string target(size, ' ');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::DoNotOptimize(::write(devNull(), target.data(), size));
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetLabel(output.label);
}

void boardSizes(benchmark::internal::Benchmark* b) {
    for (const int output : {0, 1, 2}) {
        for (const int rows : {100, 1000, 7000, 100000}) b->Args({rows, output});
    }
}

BENCHMARK(BM_Redraw)->Apply(boardSizes);
BENCHMARK(BM_RedrawJoinedText)->Apply(boardSizes);
BENCHMARK(BM_Floor)->Apply(boardSizes);

}  // namespace

BENCHMARK_MAIN();
