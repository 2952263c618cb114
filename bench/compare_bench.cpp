// --compare without the dialogue: a scenario of N messages from Main and three
// users who send, one in eight of them a reply, computed under all five orders
// and laid out as the table. The process's peak resident memory is reported as
// a counter (kilobytes, for the whole benchmark process so far).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "cli/order_compare.h"
#include "core/story/run_time.h"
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

}  // namespace

BENCHMARK(BM_CompareAllOrders)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
