// Reading and writing a scenario file of 100,000 messages: the largest a class
// is expected to load, which has to read and check in well under a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "console/terminal.h"
#include "core/scenario/scenario_file.h"
#include "dialogue/preview.h"

namespace {

constexpr int Messages = 100000;

// A file as a teacher might write it, only longer: comments, varied pauses and
// types, mostly ASCII words with some accented and CJK ones, some @ fields.
const std::string& scenarioText() {
    static const std::string text = [] {
        static const char* const pauses[] = {"0", "1", "2.5", "0.001", "12", "0.25", "3"};
        static const char* const types[] = {"text", "image", "video", "Text"};
        static const char* const words[] = {"Hello",
                                            "Cat",
                                            "Breakfast_at_eight",
                                            "caf\xC3\xA9",
                                            "\xE6\x97\xA5\xE6\x9C\xAC",
                                            "see_you_later",
                                            "#42",
                                            "ok"};
        static const char* const plans[] = {"", "", "", " @4,0,2", " @,x", " @1"};
        std::string file = "# seed 7\n# A long demonstration\n\n";
        for (int k = 0; k < Messages; ++k) {
            file += k == 0 ? "0" : pauses[k % 7];
            file += ' ';
            file += types[k % 4];
            file += ' ';
            file += words[k % 8];
            file += plans[k % 6];
            file += '\n';
        }
        return file;
    }();
    return text;
}

void BM_ParseScenario(benchmark::State& state) {
    const std::string& text = scenarioText();
    for (auto _ : state) {
        auto result = qvaro::parseScenario(text, 3);
        if (!std::holds_alternative<qvaro::Scenario>(result)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Messages));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseScenario)->Unit(benchmark::kMillisecond);

void BM_FormatScenario(benchmark::State& state) {
    const auto scenario = std::get<qvaro::Scenario>(qvaro::parseScenario(scenarioText(), 3));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = qvaro::formatScenario(scenario, 7);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Messages));
}
BENCHMARK(BM_FormatScenario)->Unit(benchmark::kMillisecond);

void BM_SanitiseScenario(benchmark::State& state) {
    const auto scenario = std::get<qvaro::Scenario>(qvaro::parseScenario(scenarioText(), 3));
    for (auto _ : state) {
        std::vector<std::string> notes;
        qvaro::Scenario fitted = qvaro::sanitiseForFile(scenario, notes);
        benchmark::DoNotOptimize(fitted);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Messages));
}
BENCHMARK(BM_SanitiseScenario)->Unit(benchmark::kMillisecond);

}  // namespace

// A console that takes the timeline and keeps only its size, as /dev/null would.
class NullConsole final : public qvaro::Terminal {
public:
    void write(std::string_view bytes) override { written += bytes.size(); }
    int windowColumns() override { return 80; }
    int reachableRows() override { return 0; }
    void drawRows(int, std::span<const std::string_view>) override {}
    std::size_t written = 0;
};

// What `qvaro --scenario FILE` does before it asks: read and check the file,
// then write the whole timeline.
void BM_LoadAndPreviewScenario(benchmark::State& state) {
    const std::string& text = scenarioText();
    NullConsole console;
    for (auto _ : state) {
        auto result = qvaro::parseScenario(text, 3);
        qvaro::printPreview(std::get<qvaro::Scenario>(result).messages, console);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Messages));
    state.counters["timeline_bytes_per_run"] =
        static_cast<double>(console.written) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAndPreviewScenario)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
