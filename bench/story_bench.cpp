// Computing a story without waiting or drawing: the record of a run of N
// messages from Main and three users who send, with losses and recovery or
// without, as a comparison of orders needs it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/story/story.h"
#include "group_chat.h"

namespace {

using namespace qvaro;

void BM_ComputeStory(benchmark::State& state) {
    const auto messages = bench::groupChat(static_cast<std::size_t>(state.range(0)), false);
    StoryPlan plan;
    plan.seed = 7;
    if (state.range(1) != 0) {
        plan.loss = 0.2;
        plan.recover = true;
    }
    std::size_t events = 0;
    for (auto _ : state) {
        const std::vector<RunEvent> record = computeStory(messages, plan);
        events = record.size();
        benchmark::DoNotOptimize(record.data());
    }
    state.counters["events"] = static_cast<double>(events);
}

}  // namespace

BENCHMARK(BM_ComputeStory)
    ->ArgNames({"messages", "lossy"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
