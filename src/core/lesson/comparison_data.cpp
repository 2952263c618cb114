/*
 * Builds one JSON object that compares a lesson's runs under the orders in AllOrders. Each telling
 * gives either a run record, which compareRow reduces to a row, or a fault text, which is written
 * in place of the figures. Told rows are also collected, because the summary at the end is drawn
 * from them.
 */
#include "core/lesson/comparison_data.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/comparison_table.h"
#include "core/record/replay_json.h"
#include "core/scenario/order_name.h"

namespace qvaro {
namespace {

// Begins with a comma, so the object must already hold a member. The name goes in unescaped and
// must need no escaping.
void appendFlag(std::string& out, std::string_view name, bool value) {
    out.append(",\"").append(name).append("\":").append(value ? "true" : "false");
}

template <typename Number>
void appendNumber(std::string& out, std::string_view name, Number value) {
    out.append(",\"").append(name).append("\":").append(std::to_string(value));
}

}  // namespace

std::string lessonComparisonJson(std::string_view lesson, std::uint64_t seedWhenNone) {
    std::string out = "{\"rows\":[";
    std::vector<ComparedRow> toldRows;
    bool first = true;
    for (const OrderName order : AllOrders) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"order\":";
        appendJsonString(out, orderNameText(order));
        LessonTelling telling;
        telling.order = order;
        telling.seedWhenNone = seedWhenNone;
        auto told = tellLesson(lesson, telling);
        // The order is already written, so the fault completes the object. The continue keeps this
        // order out of toldRows, and so out of the summary.
        if (const auto* fault = std::get_if<std::string>(&told)) {
            out += ",\"fault\":";
            appendJsonString(out, *fault);
            out += "}";
            continue;
        }
        // The record is moved out of told, which must not be read after this.
        const ComparedRow row = compareRow(
            ComparedRun{std::string(orderNameText(order)), std::get<RunRecord>(std::move(told))});
        appendFlag(out, "agreement", row.agreement);
        appendFlag(out, "progress", row.progress);
        appendFlag(out, "senderOrder", row.senderOrder);
        appendFlag(out, "causalOrder", row.causalOrder);
        appendNumber(out, "copies", row.copies);
        appendNumber(out, "control", row.control);
        // Over no display there is no delay to give.
        if (row.displays > 0) {
            appendNumber(out, "meanNanos", row.meanNanos);
            appendNumber(out, "worstNanos", row.worstNanos);
        } else {
            // Nulls keep both members present in every told row, so a reader need not test for
            // missing names.
            out += ",\"meanNanos\":null,\"worstNanos\":null";
        }
        // Who stopped, and why, where a crash stopped progress.
        if (!row.stoppedBy.empty()) {
            // Unlike the delays, this member is left out when there is nothing to say.
            out += ",\"stoppedBy\":";
            appendJsonString(out, row.stoppedBy);
        }
        out += "}";
        toldRows.push_back(row);
    }
    // The table's heads and key, as the console prints them, and what the rows say.
    out += "],\n\"heads\":[";
    for (const std::string_view head : comparisonHeads()) {
        // The first head is recognised by its value, not its position, so no later head may equal
        // it or its comma would be lost.
        if (head != comparisonHeads().front()) out += ",";
        appendJsonString(out, head);
    }
    out += "],\n\"key\":[";
    for (const ColumnKey& entry : comparisonKey()) {
        if (entry.heads != comparisonKey().front().heads) out += ",";
        out += "{\"heads\":";
        appendJsonString(out, entry.heads);
        out += ",\"meaning\":";
        appendJsonString(out, entry.meaning);
        out += "}";
    }
    out += "],\n\"summary\":";
    appendJsonString(out, comparisonSummary(toldRows));
    out += "}";
    return out;
}

}  // namespace qvaro
