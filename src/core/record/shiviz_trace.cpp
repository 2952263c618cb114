/*
 * Writes a run as a ShiViz log: the parser expression, then two lines for each event, its host
 * with the vector clock and its text. The clocks come from computeVectorClocks, fed with the
 * matched sends, and are read by event index. Host names and quoted keys are prepared once per
 * task before the loop over the events. The layout of both lines must stay in step with
 * ShivizParserExpression, or the log can no longer be parsed.
 */
#include "core/record/shiviz_trace.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/record/vector_clocks.h"
#include "core/record/xml_text.h"

namespace qvaro {

// A standby has to be recognised before the last line, which would otherwise name it as a user.
// Names must stay free of blanks, since the expression reads the host as \S* up to the first
// blank.
std::string traceHostName(const RunInfo& info, TaskIndex task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "Sequencer";
    if (isStandbyTask(info, task)) return "Standby";
    return "User" + std::to_string(userOfTask(task));
}

namespace {

// The event's line: the board text, or its kind and number when a record has none.
std::string eventLine(const RunEvent& event) {
    if (!event.text.empty()) return cleanText(event.text);
    return cleanText(std::string(eventKindName(event.kind)) + ", Seq " + std::to_string(event.seq) +
                     ", Type " + event.type + ", " + event.word);
}

// The largest 64-bit value has 20 digits, so 24 characters suffice and the conversion cannot fail.
// to_chars writes no terminating zero, hence the append up to result.ptr.
void appendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

std::string renderShivizTrace(const RunRecord& record) {
    const auto& events = record.events;
    const VectorClocks clocks = computeVectorClocks(record, matchingSends(record));

    // The clock keys in byte order, with the "name": prefix made once.
    const std::size_t width = clocks.tasks.size();
    std::vector<std::size_t> keyOrder(width);
    std::vector<std::string> keyPrefix(width);
    // Indexed by taskSlot, unlike keyPrefix and keyOrder, which use the clock's columns; the two
    // kinds of index must not be mixed.
    std::vector<std::string> hostOfSlot(MaxRecordTasks);
    for (std::size_t c = 0; c < width; ++c) {
        const std::string name = traceHostName(record.info, clocks.tasks[c]);
        hostOfSlot[taskSlot(clocks.tasks[c])] = name;
        keyPrefix[c] = "\"" + name + "\":";
        keyOrder[c] = c;
    }
    // Sorts column numbers, not the names themselves, so clock[t] still finds its entry. The
    // closing quote takes part in the comparison: "User1" comes before "User10" because the quote
    // sorts below '0'.
    std::sort(keyOrder.begin(), keyOrder.end(),
              [&keyPrefix](std::size_t a, std::size_t b) { return keyPrefix[a] < keyPrefix[b]; });

    std::string out;
    // Only an estimate to save reallocations; longer texts make the string grow.
    out.reserve(64 + events.size() * 120);
    out.append(ShivizParserExpression);
    out.append("\n\n");
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        out.append(hostOfSlot[taskSlot(event.task)]);
        out.append(" {");
        const auto clock = clocks.of(i);
        bool first = true;
        for (std::size_t t : keyOrder) {
            if (clock[t] == 0) continue;
            // The comma depends on whether an entry was written, not on the loop's position,
            // because leading entries may be skipped: Main 0 and User1 2 give {"User1":2}.
            if (!first) out.append(", ");
            first = false;
            out.append(keyPrefix[t]);
            appendNumber(out, clock[t]);
        }
        out.append("}\n");
        out.append(eventLine(event));
        out.push_back('\n');
    }
    return out;
}

}  // namespace qvaro
