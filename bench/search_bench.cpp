// Searching a lesson's runs: how many runs are told and judged a second for
// lesson-sized stories (up to 10 messages and 5 users), and how long a
// complete answer takes for a lesson of 9 knobs (1,953,125 runs).

#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_plan.h"
#include "core/search/run_search.h"
#include "core/story/story.h"
#include "group_chat.h"

namespace {

using namespace qvaro;

// Group chat of `messages` under `order` for `users`, every delay drawn from seed 7.
SearchLesson chat(std::size_t messages, int users, OrderName order) {
    SearchLesson lesson;
    lesson.messages = bench::groupChat(messages, true);
    lesson.plan.seed = 7;
    lesson.plan.users = users;
    lesson.plan.order = order;
    lesson.info.users = users;
    lesson.info.order = order;
    for (const MessagesQueue& entry : lesson.messages) {
        lesson.info.messages.push_back(
            ScenarioRow{entry.incomingMessage.messageType, entry.incomingMessage.message,
                        entry.waitDuration, entry.sender, entry.replyTo});
    }
    return lesson;
}

// A property the order keeps, so that every run of the budget is judged.
void BM_RunsJudged(benchmark::State& state) {
    const auto order = static_cast<OrderName>(state.range(2));
    const SearchLesson lesson =
        chat(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)), order);
    const std::vector<Knob> knobs = lessonKnobs(lesson, false);
    const SearchProperty kept =
        order == OrderName::Causal ? SearchProperty::Causal : SearchProperty::Agreement;
    SearchControl control;
    control.maxRuns = 2000;
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const SearchResult result = findBreakingRun(lesson, knobs, kept, control);
        runs += result.runs;
        benchmark::DoNotOptimize(result.found);
    }
    state.counters["knobs"] = static_cast<double>(knobs.size());
    state.counters["runs/s"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}

// One run told as a search tells it (range 3: 0 without board text, 1 with):
// what leaving the text out saves on one telling.
void BM_OneTelling(benchmark::State& state) {
    SearchLesson lesson =
        chat(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)),
             static_cast<OrderName>(state.range(2)));
    lesson.plan.boardText = state.range(3) != 0;
    for (auto _ : state) {
        std::vector<RunEvent> events = computeStory(lesson.messages, lesson.plan);
        benchmark::DoNotOptimize(events.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The shipped group chat under agreed: 9 knobs, and agreement never breaks,
// so the answer is complete only after every run.
void BM_CompleteNineKnobs(benchmark::State& state) {
    const char* text =
        "users 3\n0 u1+0 text Lunch? @0,2,1\n0.5 u3+3 image Photo @0,0,0\n"
        "re 1 1 u2+0 text Yes! @3,0,0\n4.5 text Welcome @1,0,3\n";
    RunSettings given;
    given.order = OrderName::Agreed;
    given.sourceOf("order").from = SettingSource::From::Given;
    const SearchLesson lesson = std::get<PreparedLesson>(prepareLesson(text, given, 1)).story;
    const std::vector<Knob> knobs = lessonKnobs(lesson, false);
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const SearchResult result = findBreakingRun(lesson, knobs, SearchProperty::Agreement);
        runs = result.runs;
        benchmark::DoNotOptimize(result.found);
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["knobs"] = static_cast<double>(knobs.size());
}

}  // namespace

BENCHMARK(BM_RunsJudged)
    ->ArgNames({"messages", "users", "order"})
    ->Args({4, 3, static_cast<int>(OrderName::Sequencer)})
    ->Args({10, 5, static_cast<int>(OrderName::Sequencer)})
    ->Args({10, 5, static_cast<int>(OrderName::Causal)})
    ->Args({10, 5, static_cast<int>(OrderName::Agreed)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTelling)
    ->ArgNames({"messages", "users", "order", "text"})
    ->ArgsProduct({{10},
                   {5},
                   {static_cast<int>(OrderName::Sequencer), static_cast<int>(OrderName::Causal),
                    static_cast<int>(OrderName::Agreed)},
                   {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompleteNineKnobs)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
