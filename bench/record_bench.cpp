// Time and size of the files made from a run record after the run: the diagram, the
// trace, the replay page and the summary, for 1,000 and 10,000 messages to 3 users with some copies
// held back.

#include <benchmark/benchmark.h>

#include "../tests/core/record/record_fixture.h"
#include "cli/summary_print.h"
#include "core/record/diagram_svg.h"
#include "core/record/replay_page.h"
#include "core/record/shiviz_trace.h"
#include "core/record/summary.h"

namespace {

using namespace qvaro;

// User 1 in order, User 2 in swapped pairs, User 3 in reversed threes.
RunRecord benchRecord(std::size_t messages) {
    // Entry u holds the message numbers, counted from 1, in the order that user u + 1 gets them.
    std::vector<std::vector<int>> orders(3);
    for (std::size_t k = 1; k <= messages; ++k) orders[0].push_back(static_cast<int>(k));
    // Both copies are taken before any swap, so each user's pattern starts from the plain
    // ascending order.
    orders[1] = orders[0];
    orders[2] = orders[0];
    // Stops when no full pair is left, so with 5 messages the order is 2 1 4 3 5. Writing k + 1 <
    // messages also avoids the unsigned wrap that messages - 1 would give for 0.
    for (std::size_t k = 0; k + 1 < messages; k += 2) std::swap(orders[1][k], orders[1][k + 1]);
    // Swapping the outer two of each three reverses it: 1 2 3 becomes 3 2 1. Both 1000 and 10000
    // leave a remainder of 1, so the last message keeps its place.
    for (std::size_t k = 0; k + 2 < messages; k += 3) std::swap(orders[2][k], orders[2][k + 2]);
    return testing::holdBackRecord(orders);
}

void BM_DiagramSvg(benchmark::State& state) {
    // Built before the loop, so making the record is not timed.
    const RunRecord record = benchRecord(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = renderDiagramSvg(record);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["events"] = static_cast<double>(record.events.size());
    // Multiplies the last pass's size by the passes, which holds because each pass renders the
    // same constant record.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ShivizTrace(benchmark::State& state) {
    const RunRecord record = benchRecord(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string trace = renderShivizTrace(record);
        bytes = trace.size();
        benchmark::DoNotOptimize(trace.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["events"] = static_cast<double>(record.events.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ReplayPage(benchmark::State& state) {
    const RunRecord record = benchRecord(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = renderReplayPage(record);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Summary(benchmark::State& state) {
    const RunRecord record = benchRecord(static_cast<std::size_t>(state.range(0)));
    // The temporary string is freed within the pass, so its release is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(renderSummary(record, 100));
}

// Each Arg arrives as state.range(0); sizes ten times apart show how the cost grows with the
// record.
BENCHMARK(BM_DiagramSvg)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShivizTrace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Stays outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
