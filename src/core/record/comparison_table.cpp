/*
 * Reduces each run of a scenario to a row of verdicts and figures, then says what the rows hold as
 * a plain text table with a key, or as a few sentences. compareRow takes the verdicts from
 * judgeRun and counts traffic, delays and display orders in one pass over the events.
 * comparisonTable and comparisonSummary work from finished rows alone and do not look at a record
 * again. Nothing is kept between calls. Text is measured in characters, because the dash for a
 * missing time takes three bytes but one place on the screen.
 */
#include "core/record/comparison_table.h"

#include <algorithm>
#include <limits>

#include "core/record/verdict.h"

namespace qvaro {

namespace {

// Seconds with one decimal, rounded half up: "2.5 s".
std::string seconds(std::int64_t nanos) {
    // A negative time counts as 0. Adding half a tenth before the whole division does the
    // rounding: 2'450'000'000 becomes 25 tenths, "2.5 s", while 2'449'999'999 becomes 24, "2.4 s".
    const std::int64_t tenths = (std::max<std::int64_t>(nanos, 0) + 50'000'000) / 100'000'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// Characters, not bytes: a dash stands for a time over no display.
std::size_t widthOf(const std::string& text) {
    // In UTF-8 each byte after a character's first has the top bits 10, so counting the other
    // bytes counts characters. The dash, E2 80 94, counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string padRight(std::string text, std::size_t width) {
    const std::size_t has = widthOf(text);
    // Text that is already wide enough comes back whole, never cut. The test also keeps the
    // unsigned subtraction from wrapping.
    if (has < width) text.append(width - has, ' ');
    return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t has = widthOf(text);
    return has < width ? std::string(width - has, ' ') + text : text;
}

// A mean or worst delay; a dash when nothing was displayed, which took no time
// only in the sense that it never came.
std::string delay(const ComparedRow& row, std::int64_t nanos) {
    // Asks for the number of displays and not for a time of 0, since a message may really be
    // displayed at the instant it was sent.
    return row.displays > 0 ? seconds(nanos) : std::string("\xE2\x80\x94");
}

// "Users 1 and 2: 1 2 3; User 3: 2 1 3": users who displayed alike, together.
std::string displayOrders(const std::vector<std::vector<std::uint64_t>>& displayed) {
    // A list searched from the front, not a map, so that the groups stand in the order of their
    // first user and User 1's group comes first.
    std::vector<std::pair<std::vector<std::uint64_t>, std::vector<int>>> groups;
    for (std::size_t u = 0; u < displayed.size(); ++u) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == displayed[u]; });
        // Inserting may move the whole list, so the iterator must be taken anew from insert before
        // the next line uses it.
        if (group == groups.end()) group = groups.insert(groups.end(), {displayed[u], {}});
        group->second.push_back(static_cast<int>(u) + 1);
    }
    std::string text;
    for (const auto& [lines, users] : groups) {
        if (!text.empty()) text += "; ";
        // Appended piece by piece: " " + std::string gives the MinGW release
        // build a false -Wrestrict.
        text.append(userList(users)).append(":");
        // A user who displayed nothing still belongs to a group, so that no user is missing from
        // the line: "User 3: none".
        if (lines.empty()) text.append(" none");
        for (const std::uint64_t line : lines) text.append(" ").append(std::to_string(line));
    }
    return text;
}

}  // namespace

// Verdicts come from judgeRun; the figures are gathered here in a single pass that relies on the
// events standing in the order they happened, since a message's first event gives the time its
// delays are counted from.
ComparedRow compareRow(const ComparedRun& run) {
    ComparedRow row;
    row.order = run.order;
    const Verdict verdict = judgeRun(run.record);
    row.agreement = verdict.agreement.held;
    row.progress = verdict.progress.complete;
    row.senderOrder = verdict.senderOrder.held;
    row.causalOrder = verdict.causalOrder.held;
    // Without faults the reason stays empty even if progress stopped, so an empty stoppedBy does
    // not mean that the run completed; row.progress tells that.
    if (!run.record.info.faults.empty() && !row.progress) {
        constexpr std::string_view Stopped = "Progress stopped: ";
        std::string said = progressSentence(verdict);
        // The table prints this under its own heading, so the opening words and the full stop go.
        // A sentence with another opening is kept, less its full stop.
        if (said.rfind(Stopped, 0) == 0) said.erase(0, Stopped.size());
        if (!said.empty() && said.back() == '.') said.pop_back();
        row.stoppedBy = std::move(said);
    }

    const std::size_t lines = run.record.info.messages.size();
    // Indexed by the message's line, which counts from 1, so slot 0 stays unused. The smallest
    // value means "not sent yet", because 0 can be a real instant.
    std::vector<std::int64_t> sentAt(lines + 1, std::numeric_limits<std::int64_t>::min());
    // A negative count would turn into a huge size in the resize below.
    const int users = std::max(run.record.info.users, 0);
    row.displayed.resize(static_cast<std::size_t>(users));
    std::int64_t total = 0;
    std::int64_t count = 0;
    for (const RunEvent& e : run.record.events) {
        // The range test guards the index into sentAt. The two kinds for a message that was not
        // sent are left out, or their instant would pass for a sending.
        const bool known = e.line >= 1 && e.line <= lines && e.kind != EventKind::NotSent &&
                           e.kind != EventKind::NotSentDown;
        // A message's first event is its sending.
        if (known && sentAt[e.line] == std::numeric_limits<std::int64_t>::min())
            sentAt[e.line] = e.instant;
        // Traffic is counted whether or not the event names a known line, as control messages need
        // not belong to one message.
        switch (e.kind) {
            case EventKind::HandOver:
                if (e.task != MainTask) ++row.copies;  // a user's uplink to the sequencer
                break;
            case EventKind::CopySent:
            case EventKind::CopyResent:
                ++row.copies;
                break;
            case EventKind::ProposalSent:
            case EventKind::FinalSent:
            case EventKind::ResendRequested:
            case EventKind::LastSeqSent:
                ++row.control;
                break;
            default:
                break;
        }
        // From here on only displays of known messages count. sentAt is set by now in any case: if
        // the display is itself the line's first event, it has just set it, and the delay is 0.
        if (!isDisplayEvent(e.kind) || !known) continue;
        const std::int64_t took = e.instant - sentAt[e.line];
        total += took;
        ++count;
        row.worstNanos = std::max(row.worstNanos, took);
        // A display by a task that is no user of the run still counts in the mean and the worst,
        // but goes into no user's list.
        const int user = userOfTask(e.task);
        if (user >= 1 && user <= users)
            row.displayed[static_cast<std::size_t>(user) - 1].push_back(e.line);
    }
    // Whole division, which drops the fraction of a nanosecond. With no displays the mean stays 0,
    // and the printing functions show a dash for it.
    row.meanNanos = count > 0 ? total / count : 0;
    row.displays = static_cast<std::uint64_t>(count);
    return row;
}

// The order here fixes the columns: comparisonTable fills its cells in the same order and takes
// the first five as words. A head added or moved here has to be added or moved there too.
const std::array<std::string_view, 9>& comparisonHeads() {
    static constexpr std::array<std::string_view, 9> Heads{
        "Order", "Agree", "Progress", "Sender", "Causal", "Copies", "Control", "Mean", "Worst"};
    return Heads;
}

// The meanings carry no full stop, since keyLines adds one. The order's name and the progress have
// no entry.
const std::array<ColumnKey, 5>& comparisonKey() {
    static constexpr std::array<ColumnKey, 5> Key{{
        {"Agree", "every user displayed one common order"},
        {"Sender", "each sender's messages in the order sent"},
        {"Causal",
         "no message before one it depends on (what it answers, what its sender had displayed "
         "or sent)"},
        {"Copies and Control", "messages sent over the network"},
        {"Mean and Worst", "from a message's sending to its display"},
    }};
    return Key;
}

namespace {

// The key as the console prints it under the table: "Agree: every user ... .",
// entry after entry, in lines of at most KeyWidth characters.
constexpr std::size_t KeyWidth = 74;
// Joins all entries into one text first and then breaks it at the blanks, so an entry may start in
// the middle of a line.
std::string keyLines() {
    std::string words;
    for (const ColumnKey& entry : comparisonKey()) {
        if (!words.empty()) words += ' ';
        words.append(entry.heads).append(": ").append(entry.meaning).append(".");
    }
    std::string lines;
    std::string line;
    std::size_t from = 0;
    while (from < words.size()) {
        std::size_t blank = words.find(' ', from);
        // The last word has no blank after it and runs to the end. The next start then lies past
        // the end, which stops the loop.
        if (blank == std::string::npos) blank = words.size();
        const std::string_view word(words.data() + from, blank - from);
        from = blank + 1;
        // The 1 is the blank between them. A line of 70 characters still takes a word of 3, which
        // makes 74, but a word of 4 starts a new line. A word longer than the width gets a line to
        // itself, because an empty line takes any word.
        if (!line.empty() && widthOf(line) + 1 + word.size() > KeyWidth) {
            lines += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
    }
    // The loop writes a line out only when the next word does not fit, so the last one is still
    // waiting here.
    if (!line.empty()) lines += line + "\n";
    return lines;
}

// "sequencer", "causal and sequencer", "fifo, causal and agreed".
std::string namesOf(const std::vector<const ComparedRow*>& rows) {
    // No rows give an empty text, which would leave "under" without a name, so both callers deal
    // with that case first.
    std::string names;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k > 0) names += k + 1 == rows.size() ? " and " : ", ";
        names += rows[k]->order;
    }
    return names;
}

// The rows for which `kept` holds, said as "under every order", "under no order"
// or "under fifo and causal".
template <typename Kept>
std::string underWhich(const std::vector<ComparedRow>& rows, Kept kept) {
    std::vector<const ComparedRow*> which;
    for (const ComparedRow& row : rows) {
        if (kept(row)) which.push_back(&row);
    }
    // One row alone is named, since "every order" would say too much of it. An empty list would
    // also end up here as "every order", but comparisonSummary returns before that.
    if (which.size() == rows.size())
        return rows.size() == 1 ? "under " + rows[0].order : "under every order";
    if (which.empty()) return "under no order";
    return "under " + namesOf(which);
}

}  // namespace

// Builds the text in a fixed sequence: agreement, the two orderings, the cost of each order, and
// last the orders that stopped, if there are any.
std::string comparisonSummary(const std::vector<ComparedRow>& rows) {
    if (rows.empty()) return "";
    std::string said = "The users agreed on one order of display " +
                       underWhich(rows, [](const ComparedRow& r) { return r.agreement; }) + ". ";
    said += "Each sender's messages came in the order sent " +
            underWhich(rows, [](const ComparedRow& r) { return r.senderOrder; }) +
            "; no message came before one it depends on " +
            underWhich(rows, [](const ComparedRow& r) { return r.causalOrder; }) + ". ";
    said += "What it cost, in messages on the network and the longest wait for a display: ";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ComparedRow& row = rows[k];
        if (k > 0) said += "; ";
        // The number is copies and control together: 9 copies and 3 control messages read "fifo 12
        // (3 of them control), 2.5 s". The bracket is left out when there was no control traffic.
        said += row.order + " " + std::to_string(row.copies + row.control);
        if (row.control > 0) said += " (" + std::to_string(row.control) + " of them control)";
        said += ", " + delay(row, row.worstNanos);
    }
    said += ".";
    std::vector<const ComparedRow*> stopped;
    for (const ComparedRow& row : rows) {
        // Goes by progress and not by stoppedBy, which is filled only for runs with faults.
        if (!row.progress) stopped.push_back(&row);
    }
    if (!stopped.empty()) {
        said += " Progress stopped under " + namesOf(stopped) +
                ": not every user displayed every message.";
    }
    return said;
}

// Makes all cells as text first, because a column's width is known only when its widest cell is.
// Below the rows come the key, then the reasons for stopping, then the display orders, the last
// two only where they apply.
std::string comparisonTable(const std::vector<ComparedRow>& rows, std::size_t messages) {
    const std::vector<std::string> heads(comparisonHeads().begin(), comparisonHeads().end());
    // Must match comparisonHeads: Order, Agree, Progress, Sender and Causal are words, and the
    // four after them are numbers.
    constexpr std::size_t Words = 5;  // the columns of words, left-aligned
    const auto kept = [](bool held) { return std::string(held ? "held" : "broken"); };
    std::vector<std::vector<std::string>> cells;
    for (const ComparedRow& row : rows) {
        // Nine cells in the order of the heads. The widths are made from the heads and indexed by
        // cell, so a row must not have more cells than there are heads.
        cells.push_back({row.order, kept(row.agreement), row.progress ? "complete" : "stopped",
                         kept(row.senderOrder), kept(row.causalOrder), std::to_string(row.copies),
                         std::to_string(row.control), delay(row, row.meanNanos),
                         delay(row, row.worstNanos)});
    }
    std::vector<std::size_t> widths;
    // Starting from the heads keeps a column at least as wide as its head, also when there are no
    // rows.
    for (const std::string& head : heads) widths.push_back(head.size());
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], widthOf(line[c]));
    // Words to the left, numbers to the right, two blanks between columns.
    const auto rowText = [&](const std::vector<std::string>& line) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            if (c > 0) text += "  ";
            text += c < Words ? padRight(line[c], widths[c]) : padLeft(line[c], widths[c]);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    };
    std::string table = rowText(heads);
    for (const auto& line : cells) table += rowText(line);
    table += '\n';
    table += keyLines();
    // With crashes, the progress column says who stopped and why.
    const bool anyStopped = std::any_of(
        rows.begin(), rows.end(), [](const ComparedRow& row) { return !row.stoppedBy.empty(); });
    if (anyStopped) {
        table += "\nWho stopped, and why:\n";
        for (const ComparedRow& row : rows) {
            // The names are padded to the width of the first column, so the reasons line up under
            // one another.
            if (!row.stoppedBy.empty())
                table += padRight(row.order, widths[0]) + "  " + row.stoppedBy + "\n";
        }
    }
    // Without messages there is nothing to list, and beyond the limit the lists would grow too
    // long to read, so the table ends here.
    if (messages == 0 || messages > MaxMessagesWithOrders) return table;
    table += "\nOrder of display (messages by their line in the scenario):\n";
    for (const ComparedRow& row : rows)
        table += padRight(row.order, widths[0]) + "  " + displayOrders(row.displayed) + "\n";
    return table;
}

}  // namespace qvaro
