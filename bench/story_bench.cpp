// Computing a story without waiting or drawing: the record of a run of N
// messages from Main and three users who send, with losses and recovery or
// without, as a comparison of orders needs it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simulation/story/story.h"

namespace {

using namespace qvaro;

std::vector<MessagesQueue> groupChat(std::size_t count) {
    const char* const types[] = {"text", "image", "video"};
    std::vector<MessagesQueue> messages;
    messages.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        MessagesQueue message{IncomingMessage{"m" + std::to_string(k), types[k % 3]},
                              k == 0 ? 0 : NanosPerSecond / 2, 0};
        message.sender = static_cast<int>(k % 4);  // Main, then users 1 to 3
        messages.push_back(std::move(message));
    }
    return messages;
}

void BM_ComputeStory(benchmark::State& state) {
    const auto messages = groupChat(static_cast<std::size_t>(state.range(0)));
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
