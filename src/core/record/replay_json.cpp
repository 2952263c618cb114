#include "core/record/replay_json.h"

#include <cmath>

#include "core/record/diagram_parts.h"
#include "core/record/page_changes.h"
#include "core/record/page_sentences.h"
#include "core/record/pattern_table.h"
#include "core/record/verdict.h"
#include "core/text/numbers.h"
#include "core/text/utf8.h"

namespace qvaro {
namespace {

// The final priority received is the last kind of event.
constexpr int EventKindCount = static_cast<int>(LastEventKind) + 1;

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A byte written into a JSON string as it is.
bool isPlainJson(char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    out += shortestNumber(value);
}

void appendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

// A coordinate to a hundredth of a pixel, which is all the cursor needs.
void appendCoordinate(std::string& out, double value) {
    appendNumber(out, std::isfinite(value) ? std::round(value * 100) / 100 : 0.0);
}

void appendCoordinates(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        appendCoordinate(out, values[i]);
    }
    out += ']';
}

}  // namespace

std::string pageText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(bytes, c);
        if (isControl(c)) c = InvalidUtf8Byte;
        appendUtf8(out, c);
        bytes.remove_prefix(length);
    }
    return out;
}

void appendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    while (!bytes.empty()) {
        // Printable ASCII that needs no escape goes over a run at a time.
        std::size_t plain = 0;
        while (plain < bytes.size() && isPlainJson(bytes[plain])) ++plain;
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (bytes.empty()) break;
        char32_t c = 0;
        const std::size_t length = decodeUtf8(bytes, c);
        bytes.remove_prefix(length);
        if (isControl(c)) c = InvalidUtf8Byte;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            case 0x2028:
                out += "\\u2028";
                break;
            case 0x2029:
                out += "\\u2029";
                break;
            default:
                appendUtf8(out, c);
        }
    }
    out += '"';
}

std::string replayRecordJson(const RunRecord& record, const DiagramLayout& layout) {
    const RunInfo& info = record.info;
    std::string out;
    out.reserve(1024 + 64 * info.messages.size() + 100 * record.events.size());
    out += "{\"order\":";
    appendJsonString(out, orderNameText(info.order));
    out += ",\"users\":" + std::to_string(info.users);
    out += ",\"seed\":";
    if (info.seed) {
        out += '"' + std::to_string(*info.seed) + '"';
    } else {
        out += "null";
    }
    out += ",\"speed\":";
    if (info.speed) {
        appendNumber(out, *info.speed);
    } else {
        out += "null";
    }
    out += ",\"recover\":";
    out += info.recover ? "true" : "false";
    out += ",\"loss\":";
    if (info.loss) {
        appendNumber(out, *info.loss);
    } else {
        out += "null";
    }

    out += ",\"messages\":[";
    const std::vector<std::string> starts = pauseStarts(record);
    for (std::size_t i = 0; i < info.messages.size(); ++i) {
        const ScenarioRow& row = info.messages[i];
        out += i > 0 ? ",\n{\"type\":" : "\n{\"type\":";
        appendJsonString(out, row.type);
        out += ",\"word\":";
        appendJsonString(out, row.word);
        out += ",\"pause\":";
        appendNumber(out, row.pause);
        // Who sent it and what it answers, only where it is not Main's plain message.
        if (row.sender != 0) out += ",\"sender\":" + std::to_string(row.sender);
        if (row.replyTo != 0) out += ",\"replyTo\":" + std::to_string(row.replyTo);
        // What the pause runs from, where it is not the message before.
        if (!starts[i].empty()) {
            out += ",\"pauseFrom\":";
            appendJsonString(out, starts[i]);
        }
        out += '}';
    }

    // Events as arrays, kinds as places in "kinds"; type and word only where they
    // are not those of the event's message (by its line, else by its number).
    out += "],\n\"kinds\":[";
    for (int k = 0; k < EventKindCount; ++k) {
        if (k > 0) out += ',';
        appendJsonString(out, eventKindName(static_cast<EventKind>(k)));
    }
    out += "],\"events\":[";
    // The board lines repeat with other numbers: each as a pattern in "boardLines"
    // and its numbers (a line holding braces stands whole, as a string).
    PatternTable boardLines;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        out += i > 0 ? ",\n[" : "\n[";
        out += std::to_string(event.task);
        out += ',';
        out += std::to_string(static_cast<int>(event.kind));
        out += ',';
        out += std::to_string(event.user);
        out += ',';
        out += std::to_string(event.seq);
        out += ',';
        out += std::to_string(event.attempt);
        out += ',';
        appendNumber(out, event.instant);
        out += ',';
        boardLines.appendLine(out, event.text);
        // The message's line in the scenario: where users send, numbers follow the
        // order of arrival at the sequencer, not the order of the lines.
        out += ',';
        out += std::to_string(event.line);
        const std::uint64_t line = event.line != 0 ? event.line : event.seq;
        const ScenarioRow* message =
            line >= 1 && line <= info.messages.size() ? &info.messages[line - 1] : nullptr;
        const bool sameAsMessage = message
                                       ? message->type == event.type && message->word == event.word
                                       : event.type.empty() && event.word.empty();
        if (!sameAsMessage) {
            out += ',';
            appendJsonString(out, event.type);
            out += ',';
            appendJsonString(out, event.word);
        }
        out += ']';
    }
    out += ']';

    // What each step changed on its process's card, as the core's state says.
    out += ",\n\"states\":";
    out += pageChangesJson(record);
    // What each step did, in one sentence.
    out += ",\n";
    out += pageSentencesJson(record);
    out += ",\n\"boardLines\":";
    out += boardLines.json();

    // The verdicts on the whole run, in the summary's words.
    const Verdict verdict = judgeRun(record);
    // The decimals of run time, as the board writes it.
    out += ",\n\"decimals\":" + std::to_string(verdict.runDecimals);
    out += ",\n\"verdict\":{\"agreementHeld\":";
    out += verdict.agreement.held ? "true" : "false";
    out += ",\"agreement\":";
    appendJsonString(out, agreementSentence(verdict));
    out += ",\"complete\":";
    out += verdict.progress.complete ? "true" : "false";
    out += ",\"progress\":";
    appendJsonString(out, progressSentence(verdict));
    out += ",\"senderOrder\":";
    appendJsonString(out, senderOrderSentence(verdict));
    out += ",\"causalOrder\":";
    appendJsonString(out, causalOrderSentence(verdict));
    if (const std::string notSent = notSentSentence(verdict); !notSent.empty()) {
        out += ",\"notSent\":";
        appendJsonString(out, notSent);
    }
    out += "},\n\"layout\":{\"width\":";
    appendCoordinate(out, layout.width);
    out += ",\"height\":";
    appendCoordinate(out, layout.height);
    out += ",\"plotLeft\":";
    appendCoordinate(out, layout.plotLeft);
    out += ",\"plotRight\":";
    appendCoordinate(out, layout.plotRight);
    out += ",\"plotTop\":";
    appendCoordinate(out, layout.plotTop);
    out += ",\"plotBottom\":";
    appendCoordinate(out, layout.plotBottom);
    out += ",\"laneY\":";
    appendCoordinates(out, layout.laneY);
    out += ",\"eventX\":";
    appendCoordinates(out, layout.eventX);
    out += "}}";
    return out;
}

}  // namespace qvaro
