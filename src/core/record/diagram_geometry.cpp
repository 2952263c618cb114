/*
 * Turns text and run times into pixel measures. Text width is estimated as code points times font
 * size times a fixed share, and both wrapping and label placement build on that estimate. For
 * time, the earliest and latest event instants give the run's duration, the duration and a wished
 * width give the scale, and ticks are then laid out from the scale and origin held in the layout.
 * The functions keep no state between calls.
 */
#include "core/record/diagram_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/record/record_bounds.h"

namespace qvaro {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so a two-byte "é" counts
    // once.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

double textWidth(std::string_view text, double size, bool bold) {
    return static_cast<double>(characterCount(text)) * size *
           (bold ? diagram::BoldCharacterWidth : diagram::CharacterWidth);
}

std::vector<std::string> wrapText(std::string_view text, double size, double width, bool bold) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // Leading, trailing and repeated blanks give empty words; skipping them collapses each run
        // of blanks into one.
        if (word.empty()) continue;
        const std::string joined =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        if (line.empty() || textWidth(joined, size, bold) <= width) {
            line = joined;
        } else {
            lines.push_back(std::move(line));
            line = std::string(word);
        }
    }
    // Empty or all-blank text still gives one empty line, so the result is never empty.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

std::int64_t axisOrigin(const RunRecord& record) {
    // Starting at 0 keeps the origin at or before 0 even when every event comes later.
    std::int64_t origin = 0;
    for (const RunEvent& event : record.events) origin = std::min(origin, event.instant);
    return origin;
}

std::int64_t lastInstant(const RunRecord& record) {
    std::int64_t last = 0;
    for (const RunEvent& event : record.events) last = std::max(last, event.instant);
    return last;
}

double runSeconds(const RunRecord& record) {
    return secondsBetween(axisOrigin(record), lastInstant(record));
}

double pixelsPerSecondFor(double seconds, double targetWidth) {
    using namespace diagram;
    const double target = std::clamp(targetWidth, MinTargetWidth, MaxSide);
    const double plot = target - Margins;
    // The negated test also catches NaN, which would otherwise reach the divisions below.
    if (!(seconds > 0)) return plot;
    const double fitted = std::max(plot / seconds, MinPixelsPerSecond);
    // The size cap wins over the readable minimum: past 527 seconds (15810 / 30) the scale drops
    // below 30 pixels per second.
    return std::min(fitted, (MaxSide - Margins) / seconds);
}

namespace {

// A tick label: the multiple of the step with as many decimals as the step needs.
std::string tickLabel(std::int64_t multiple, int mantissa, int exponent) {
    char buffer[64];
    if (exponent >= 0) {
        const double value = static_cast<double>(multiple) * mantissa * std::pow(10.0, exponent);
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    const double value = static_cast<double>(multiple * mantissa) * std::pow(10.0, exponent);
    // A negative exponent prints at least one decimal, so stripping zeros stops at the point:
    // "10.0" becomes "10", not "1".
    std::snprintf(buffer, sizeof buffer, "%.*f", -exponent, value);
    // "0.0" -> "0", "0.50" -> "0.5"
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

std::vector<AxisTick> axisTicks(const DiagramLayout& layout, double minSpacing) {
    const double pps = layout.pixelsPerSecond;
    if (!(pps > 0) || !std::isfinite(pps)) return {AxisTick{layout.plotLeft, "0"}};
    int mantissa = 1;
    int exponent = -3;
    for (int guard = 0; guard < 60; ++guard) {
        // At 30 pixels per second and 80 pixels spacing, steps of 1 and 2 give 30 and 60, so 5
        // seconds (150 pixels) is taken.
        if (mantissa * std::pow(10.0, exponent) * pps >= minSpacing) break;
        if (mantissa == 1) {
            mantissa = 2;
        } else if (mantissa == 2) {
            mantissa = 5;
        } else {
            mantissa = 1;
            ++exponent;
        }
    }
    const double step = mantissa * std::pow(10.0, exponent);
    const double start = static_cast<double>(layout.origin) / 1e9;  // at or before 0
    const double end = start + (layout.plotRight - layout.plotLeft) / pps;
    std::vector<AxisTick> ticks;
    // Ticks are whole multiples of the step, not offsets from the origin: from -2.5 with step 1
    // the first is -2. The small tolerance keeps a tick that rounding puts just past the start.
    for (auto multiple = static_cast<std::int64_t>(std::ceil(start / step - 1e-9));; ++multiple) {
        const double t = static_cast<double>(multiple) * step;
        if (t > end + step * 1e-9 || ticks.size() > 100'000) break;
        ticks.push_back(
            {layout.plotLeft + (t - start) * pps, tickLabel(multiple, mantissa, exponent)});
    }
    if (ticks.empty()) ticks.push_back({layout.plotLeft, "0"});
    return ticks;
}

}  // namespace qvaro
