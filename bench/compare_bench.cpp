// --compare without the dialogue: a scenario of N messages from Main and three
// users who send, one in eight of them a reply, computed under all five orders
// and laid out as the table. The process's peak resident memory is reported as
// a counter (kilobytes, for the whole benchmark process so far).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "cli/comparison_board.h"
#include "core/text/run_time.h"
#include "group_chat.h"

namespace {

using namespace qvaro;

void BM_CompareAllOrders(benchmark::State& state) {
    const auto messages = bench::groupChat(static_cast<std::size_t>(state.range(0)), true);
    RunInfo info;
    info.users = 3;
    for (const MessagesQueue& m : messages)
        info.messages.push_back(
            {m.incomingMessage.messageType, m.incomingMessage.message, m.waitDuration});
    const ComparePlan plan{7, 3, {}, {AllOrders.begin(), AllOrders.end()}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string table = comparisonText(compareOrders(messages, plan, info), 80);
        bytes = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["table_bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

// The same comparison with ten crashes and restarts spread over the run: each of
// the three users goes down and comes back, and under the sequencer's row the
// users recover what they missed.
void BM_CompareAllOrdersWithCrashes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto messages = bench::groupChat(count, true);
    RunInfo info;
    info.users = 3;
    for (const MessagesQueue& m : messages)
        info.messages.push_back(
            {m.incomingMessage.messageType, m.incomingMessage.message, m.waitDuration});
    ComparePlan plan;
    plan.seed = 7;
    plan.users = 3;
    plan.orders.assign(AllOrders.begin(), AllOrders.end());
    plan.recover = true;
    for (int k = 0; k < 10; ++k) {
        ProcessFault fault;
        fault.process = 1 + k / 2 % 3;
        fault.kind = k % 2 == 0 ? ProcessFault::Kind::Crash : ProcessFault::Kind::Restart;
        fault.after = count * static_cast<std::size_t>(k + 1) / 11;
        fault.waitDuration = NanosPerSecond;
        plan.faults.push_back(fault);
    }
    info.faults = plan.faults;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string table = comparisonText(compareOrders(messages, plan, info), 80);
        bytes = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["table_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_CompareAllOrders)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareAllOrdersWithCrashes)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
