// Records no run makes (random kinds, tasks, numbers and instants, extreme values)
// still give a diagram, a trace and a summary: nothing crashes, loops or overflows.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "cli/summary_print.h"
#include "core/record/diagram_svg.h"
#include "core/record/shiviz_trace.h"
#include "core/record/summary.h"

namespace qvaro {
namespace {

// Draws 0 to 3 users but lets events name tasks and users beyond them, so a lookup by either can
// meet an index with nothing behind it.
RunRecord randomRecord(std::mt19937_64& random, std::size_t events) {
    constexpr std::int64_t Extremes[] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                         std::numeric_limits<std::int64_t>::max()};
    RunRecord record;
    record.info.users = static_cast<int>(random() % 4);
    // The only message row, with a byte that is not valid UTF-8 and a negative wait, while the
    // events' numbers run up to 3.
    record.info.messages.push_back({"video", "w\xFF", -5});
    for (std::size_t i = 0; i < events; ++i) {
        RunEvent e;
        e.task = static_cast<TaskIndex>(random() % 7) - 1;  // -1 .. 5, beyond the users at times
        if (random() % 50 == 0) e.task = std::numeric_limits<int>::max();
        e.kind = static_cast<EventKind>(random() % (static_cast<int>(EventKind::Stuck) + 1));
        e.user = static_cast<int>(random() % 4);
        e.seq = random() % 4;
        e.attempt = static_cast<int>(random() % 2);
        e.type = random() % 2 ? "text" : "";
        // About one instant in ten is extreme, so one record can hold both the smallest and the
        // largest value, whose difference does not fit a signed 64-bit integer.
        e.instant = random() % 10 == 0 ? Extremes[random() % 4]
                                       : static_cast<std::int64_t>(random() % 5'000'000'000);
        record.events.push_back(e);
    }
    return record;
}

TEST(MalformedRecord, EveryOutputIsStillMade) {
    std::mt19937_64 random(9);
    for (int round = 0; round < 200; ++round) {
        // The size runs from 0 to 39, so empty records are tried as well.
        const RunRecord record = randomRecord(random, random() % 40);
        const DiagramLayout layout = layoutDiagram(record);
        EXPECT_LE(layout.width, 16000);
        EXPECT_LE(layout.height, 16000);
        EXPECT_FALSE(renderDiagramSvgElement(record, layout).empty());
        const std::string trace = renderShivizTrace(record);
        // Two line ends for any record and two more per event: 10 events give 22.
        EXPECT_EQ(static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n')),
                  2 + 2 * record.events.size());
        EXPECT_FALSE(renderSummary(record, 80).empty());
    }
}

}  // namespace
}  // namespace qvaro
