#include "record/diagram_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "record/record_bounds.h"

namespace qvaro {

std::vector<std::size_t> eventsByInstant(const RunRecord& record) {
    std::vector<std::size_t> order(record.events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&record](std::size_t a, std::size_t b) {
        return record.events[a].instant < record.events[b].instant;
    });
    return order;
}

std::int64_t axisOrigin(const RunRecord& record) {
    std::int64_t origin = 0;
    for (const RunEvent& event : record.events) origin = std::min(origin, event.instant);
    return origin;
}

double tableTop(const DiagramLayout& layout) { return layout.plotBottom + diagram::TableGap; }

namespace {

double secondsSince(std::int64_t origin, std::int64_t instant) {
    return secondsBetween(origin, instant);
}

// A tick label: the multiple of the step with as many decimals as the step needs.
std::string tickLabel(std::int64_t multiple, int mantissa, int exponent) {
    char buffer[64];
    if (exponent >= 0) {
        double value = static_cast<double>(multiple) * mantissa * std::pow(10.0, exponent);
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        // Exact: multiple × mantissa units of 10^exponent.
        const double value = static_cast<double>(multiple * mantissa) * std::pow(10.0, exponent);
        std::snprintf(buffer, sizeof buffer, "%.*f", -exponent, value);
        // "0.0" -> "0", "0.50" -> "0.5"
        std::string text = buffer;
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    }
    return buffer;
}

}  // namespace

std::vector<AxisTick> axisTicks(const RunRecord& record, const DiagramLayout& layout,
                                double minSpacing) {
    const std::int64_t origin = axisOrigin(record);
    // The time line as points (seconds, x): the origin, then each event in instant order.
    std::vector<std::pair<double, double>> line{{0.0, layout.plotLeft}};
    for (std::size_t i : eventsByInstant(record)) {
        if (i >= layout.eventX.size()) continue;
        line.emplace_back(secondsSince(origin, record.events[i].instant), layout.eventX[i]);
    }
    const double end = line.back().first;

    // The least pixels per second between two instants: ticks this far apart at least.
    double slope = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < line.size(); ++k) {
        const double dt = line[k].first - line[k - 1].first;
        if (dt > 0) slope = std::min(slope, (line[k].second - line[k - 1].second) / dt);
    }
    if (!std::isfinite(slope) || slope <= 0) {
        return {AxisTick{layout.plotLeft, "0"}};
    }

    int mantissa = 1;
    int exponent = -3;
    for (int guard = 0; guard < 60; ++guard) {
        if (mantissa * std::pow(10.0, exponent) * slope >= minSpacing) break;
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

    std::vector<AxisTick> ticks;
    std::size_t k = 0;
    for (std::int64_t multiple = 0;; ++multiple) {
        const double t = static_cast<double>(multiple) * step;
        if (t > end + step * 1e-9 || ticks.size() > 100'000) break;
        // The x of t: on the first point at t or later, less the time to it at the
        // plain slope; never left of the point before.
        while (k < line.size() && line[k].first < t) ++k;
        double x = layout.plotRight;
        if (k < line.size()) {
            x = line[k].second - (line[k].first - t) * slope;
            if (k > 0) x = std::max(x, line[k - 1].second);
        }
        ticks.push_back({x, tickLabel(multiple, mantissa, exponent)});
    }
    return ticks;
}

}  // namespace qvaro
