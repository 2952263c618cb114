// Display width throughput, side by side with utf8proc on the same inputs when it
// is available, and the cost of styling and labelling typical log lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/label.h"
#include "console/style.h"
#include "console/width.h"

#if defined(QVARO_HAVE_UTF8PROC)
#include <utf8proc.h>
#endif

namespace {

// Whole pieces are appended until the text has at least size bytes, so a multi-byte character is
// never cut; the result can run past size by up to one piece less a byte. The piece must not be
// empty, or the loop would make no progress.
std::string repeatTo(std::string_view piece, std::size_t size) {
    std::string text;
    while (text.size() < size) text.append(piece);
    return text;
}

// A lower bound in bytes, not characters: Japanese text of this size holds only about a third as
// many characters, at three bytes each in UTF-8.
constexpr std::size_t TextSize = 64 * 1024;

// Built on the first call and kept, so the reference stays valid. The BM_ functions that pass it
// as an argument get it before their timed loop starts.
const std::string& asciiProse() {
    static const std::string text = repeatTo(
        "The sequencer gives every message a global sequence number, and each user\n"
        "displays messages strictly by that number, holding early arrivals back until\n"
        "the gaps before them are filled. Delays: text 1 s, image 5 s, video 10 s.\n",
        TextSize);
    return text;
}

const std::string& japaneseText() {
    static const std::string text = repeatTo(
        "\u30B7\u30FC\u30B1\u30F3\u30B5\u304C\u5168\u3066\u306E\u30E1\u30C3\u30BB\u30FC\u30B8"
        "\u306B\u901A\u3057\u756A\u53F7\u3092\u4ED8\u3051\u3001\u5404\u5229\u7528\u8005\u306F"
        "\u305D\u306E\u756A\u53F7\u9806\u306B\u8868\u793A\u3057\u307E\u3059\u3002\u65E9\u304F"
        "\u5C4A\u3044\u305F\u3082\u306E\u306F\u5F85\u305F\u305B\u307E\u3059\u3002\n",
        TextSize);
    return text;
}

// Joins many clusters of several code points: a flag made of two regional indicators, a family
// held together by zero width joiners (five code points, 18 bytes), a skin tone, a combining tilde
// and a variation selector.
const std::string& mixedText() {
    static const std::string text = repeatTo(
        "User 2 got \U0001F4F7 image #3 from \u65E5\u672C \U0001F1EF\U0001F1F5 "
        "caf\u00E9 \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD "
        "\uD55C\uAD6D\uC5B4 na\u0303o \u2764\uFE0F done\n",
        TextSize);
    return text;
}

const std::string& logLine() {
    static const std::string text =
        "Sequencer sent message \"hello\" (image) with sequence number 3 to user 2 at 1718000000";
    return text;
}

// Call this after the timed loop, when iterations() is final: 1,000 passes over 65,536 bytes
// report 65,536,000 bytes.
void setBytes(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

void displayWidth(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // Without DoNotOptimize the compiler could drop the unused result and the work behind it.
        // The false turns East Asian mode off.
        benchmark::DoNotOptimize(qvaro::DisplayWidth(text, false));
    }
    setBytes(state, text.size());
}

void BM_DisplayWidth_Ascii(benchmark::State& state) { displayWidth(state, asciiProse()); }
void BM_DisplayWidth_Japanese(benchmark::State& state) { displayWidth(state, japaneseText()); }
void BM_DisplayWidth_Mixed(benchmark::State& state) { displayWidth(state, mixedText()); }
void BM_DisplayWidth_LogLine(benchmark::State& state) { displayWidth(state, logLine()); }
BENCHMARK(BM_DisplayWidth_Ascii);
BENCHMARK(BM_DisplayWidth_Japanese);
BENCHMARK(BM_DisplayWidth_Mixed);
BENCHMARK(BM_DisplayWidth_LogLine);

void BM_VisibleWidth_ColouredLogLine(benchmark::State& state) {
    // Rendered once outside the loop, so only the measuring is timed; the byte count below is that
    // of the rendered line.
    const std::string line = qvaro::InfoLabel.render(logLine());
    for (auto _ : state) {
        benchmark::DoNotOptimize(qvaro::visibleWidth(line, false));
    }
    setBytes(state, line.size());
}
BENCHMARK(BM_VisibleWidth_ColouredLogLine);

#if defined(QVARO_HAVE_UTF8PROC)
// The same measure with utf8proc: decode, break clusters statefully, and take the
// first nonzero character width of each cluster.
std::int64_t utf8procWidth(std::string_view text) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto n = static_cast<utf8proc_ssize_t>(text.size());
    // Negative means nothing has been read yet, so the first code point opens a cluster without
    // asking utf8proc.
    utf8proc_int32_t previous = -1;
    // Carried from call to call, because some breaks depend on more than two neighbours: regional
    // indicators pair up into flags. It must start at 0 for each text.
    utf8proc_int32_t breakState = 0;
    bool counted = false;
    std::int64_t total = 0;
    for (utf8proc_ssize_t i = 0; i < n;) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t length = utf8proc_iterate(p + i, n - i, &cp);
        // A negative length is an error code. The byte counts as one U+FFFD and is stepped over,
        // so the loop still advances.
        if (length < 0) {
            cp = 0xFFFD;
            length = 1;
        }
        if (previous < 0 || utf8proc_grapheme_break_stateful(previous, cp, &breakState)) {
            counted = false;
        }
        const int width = utf8proc_charwidth(cp);
        // A zero width leaves the cluster open for a later code point. In the family emoji the man
        // adds 2, and the joiners and other members add nothing.
        if (!counted && width != 0) {
            total += width;
            counted = true;
        }
        previous = cp;
        i += length;
    }
    return total;
}

void utf8procDisplayWidth(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8procWidth(text));
    }
    setBytes(state, text.size());
}

void BM_Utf8proc_Ascii(benchmark::State& state) { utf8procDisplayWidth(state, asciiProse()); }
void BM_Utf8proc_Japanese(benchmark::State& state) { utf8procDisplayWidth(state, japaneseText()); }
void BM_Utf8proc_Mixed(benchmark::State& state) { utf8procDisplayWidth(state, mixedText()); }
void BM_Utf8proc_LogLine(benchmark::State& state) { utf8procDisplayWidth(state, logLine()); }
BENCHMARK(BM_Utf8proc_Ascii);
BENCHMARK(BM_Utf8proc_Japanese);
BENCHMARK(BM_Utf8proc_Mixed);
BENCHMARK(BM_Utf8proc_LogLine);
#endif

void BM_TextStyle_Render(benchmark::State& state) {
    const qvaro::TextStyle style{{qvaro::SgrBrightCyanText}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(style.render(logLine(), true));
    }
    // Counts the bytes of the unstyled input, so the rate compares directly with the run below,
    // which differs only in render's second argument.
    setBytes(state, logLine().size());
}
BENCHMARK(BM_TextStyle_Render);

void BM_TextStyle_RenderColourOff(benchmark::State& state) {
    const qvaro::TextStyle style{{qvaro::SgrBrightCyanText}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(style.render(logLine(), false));
    }
    setBytes(state, logLine().size());
}
BENCHMARK(BM_TextStyle_RenderColourOff);

void BM_LabelPrinter_Render(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qvaro::InfoLabel.render(logLine()));
    }
    setBytes(state, logLine().size());
}
BENCHMARK(BM_LabelPrinter_Render);

void BM_LabelPrinter_RenderTwoLines(benchmark::State& state) {
    // Joined before the loop to keep the concatenation out of the timing.
    const std::string message = logLine() + "\n" + logLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qvaro::SuccessLabel.render(message));
    }
    setBytes(state, message.size());
}
BENCHMARK(BM_LabelPrinter_RenderTwoLines);

}  // namespace

// Defines main, so it must stand outside the unnamed namespace. The BENCHMARK lines register their
// functions during static initialisation, before main runs them.
BENCHMARK_MAIN();
