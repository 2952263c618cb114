/*
 * Runs one bounded search for each pair of order and property and sets the answers out as a table
 * in plain text. searchLaws makes a row for each order and a cell for each property, in the order
 * they were asked for; each search result is reduced to a cell, which lawTable later puts into
 * words. Heads and cells are matched by position alone, so lawTable needs the same properties in
 * the same order as the search had. Once a search is stopped, the cells after it stay not
 * searched, in later rows as well.
 */
#include "core/lesson/order_laws.h"

#include <algorithm>
#include <variant>

#include "core/lesson/lesson_search.h"
#include "core/scenario/setup_values.h"
#include "core/text/grouped.h"

namespace qvaro {

namespace {

// A run found is looked at before completeness, which matters only when there is none. `changes`
// is set for a break alone, `runs` in each case.
LawCell cellOf(const SearchResult& result) {
    LawCell cell;
    cell.runs = result.runs;
    if (result.found) {
        cell.kind = LawCell::Kind::Breaks;
        cell.changes = result.changed.size();
    } else {
        cell.kind = result.complete ? LawCell::Kind::Never : LawCell::Kind::NoneFound;
    }
    return cell;
}

// The column heads of the properties, as the comparison's table names them.
std::string_view headOf(SearchProperty property) {
    switch (property) {
        case SearchProperty::Agreement:
            return "Agree";
        case SearchProperty::Sender:
            return "Sender";
        case SearchProperty::Causal:
            return "Causal";
        case SearchProperty::Progress:
            return "Progress";
    }
    return "";
}

// Words in lines of at most 74 characters.
std::string wrapped(std::string_view words) {
    constexpr std::size_t Width = 74;
    std::string lines;
    std::string line;
    std::size_t from = 0;
    while (from < words.size()) {
        std::size_t blank = words.find(' ', from);
        // The last word has no blank after it and runs to the end of the text; `from` then passes
        // the end and the loop stops.
        if (blank == std::string_view::npos) blank = words.size();
        const std::string_view word = words.substr(from, blank - from);
        from = blank + 1;
        // The 1 is the blank that would join the word: a line of 70 takes a word of 3 and reaches
        // 74, but a word of 4 goes to the next line. A word longer than the width still gets a
        // line, since an empty line is never closed.
        if (!line.empty() && line.size() + 1 + word.size() > Width) {
            lines += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
    }
    if (!line.empty()) lines += line + "\n";
    return lines;
}

// A text already as wide as the column, or wider, comes back whole and is not cut.
std::string padRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::vector<LawRow> searchLaws(std::string_view lesson, const LawRequest& request,
                               const SearchControl& control, const LawStep& step) {
    // The caller's control is copied, so what else it holds stays in force when the bound is
    // replaced.
    SearchControl bounded = control;
    bounded.maxRuns = request.runsPerSearch;
    // This stands outside both loops, so a stop in one order's row also ends the searches of the
    // rows after it.
    bool stopped = false;
    std::vector<LawRow> rows;
    for (const OrderName order : request.orders) {
        LawRow row;
        row.order = order;
        LessonSearchRequest asked;
        asked.given = request.given;
        // Each row is one order's run: the comparison's setting is set aside.
        asked.given.compare = false;
        asked.given.order = order;
        asked.given.sourceOf("order").from = SettingSource::From::Given;
        asked.seedWhenNone = request.seedWhenNone;
        // Lost copies belong to the sequencer's runs; the other orders are searched by delays
        // alone, even when losses are asked for.
        asked.losses = request.losses && order == OrderName::Sequencer;
        for (const SearchProperty property : request.properties) {
            // A cell is added even when nothing is searched, because each row must have one cell
            // for each property to stay under its head.
            if (stopped) {
                row.cells.emplace_back();
                continue;
            }
            // The callback may be empty, and calling an empty one would throw. Pairs skipped after
            // a stop are not announced.
            if (step) step(order, property);
            asked.property = property;
            // The run found is told again only to be shown; a law needs no more
            // than the search's own answer.
            auto searched = searchLesson(lesson, asked, bounded);
            const auto* answer = std::get_if<LessonSearchAnswer>(&searched);
            // A lesson that cannot be told under this order gives a cell marked as not searched;
            // the fault's words are dropped and the work goes on with the next property.
            if (!answer) {
                row.cells.emplace_back();
                continue;
            }
            // Each search writes the count again. It comes from the lesson, the order and the
            // losses, not from the property, so the value is the same across the row.
            row.knobs = answer->knobs;
            row.cells.push_back(cellOf(answer->result));
            // The stopped search keeps the cell it has just been given, with the runs it covered;
            // the stop takes effect from the next cell on.
            stopped = answer->result.stopped;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string lawWords(const LawCell& cell) {
    switch (cell.kind) {
        case LawCell::Kind::Breaks:
            if (cell.changes == 0) return "breaks with no change";
            return "breaks with " + groupedNumber(cell.changes) +
                   (cell.changes == 1 ? " change" : " changes");
        case LawCell::Kind::Never:
            return "never";
        case LawCell::Kind::NoneFound:
            return "none found in " + groupedNumber(cell.runs);
        case LawCell::Kind::NotSearched:
            return "not searched";
    }
    return "";
}

std::string lawTable(const std::vector<LawRow>& rows, const std::vector<SearchProperty>& properties,
                     std::uint64_t runsPerSearch) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> heads{"Order", "Knobs"};
    for (const SearchProperty property : properties) heads.emplace_back(headOf(property));
    // The heads are the first line, so they count towards the widths and are padded like the rows.
    lines.push_back(heads);
    for (const LawRow& row : rows) {
        // A row not searched at all has no count of knobs to show.
        const bool searched = std::any_of(row.cells.begin(), row.cells.end(), [](const LawCell& c) {
            return c.kind != LawCell::Kind::NotSearched;
        });
        std::vector<std::string> line{std::string(orderNameText(row.order)),
                                      searched ? groupedNumber(row.knobs) : "-"};
        for (const LawCell& cell : row.cells) line.push_back(lawWords(cell));
        lines.push_back(std::move(line));
    }
    // The widths need a full pass before any line is written. There are as many columns as heads:
    // cells beyond them are not shown, and a shorter row simply ends early.
    std::vector<std::size_t> widths(heads.size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    std::string table = "Can any timing break it? Each order's runs searched, nearest first:\n";
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c) {
            // Two blanks part the columns. Under "Knobs", 5 wide, a count of 9 gets 4 more blanks
            // in front. The padding of the last column is taken off again below.
            if (c > 0) text += "  ";
            // The count of knobs to the right, words to the left.
            text += c == 1 ? std::string(widths[c] - line[c].size(), ' ') + line[c]
                           : padRight(line[c], widths[c]);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        table += text + "\n";
    }
    table += '\n';
    // The bound is printed as it was passed in, so it must be the one the rows were searched with.
    table += wrapped(
        "Knobs: the delays of copies and uplinks that a lesson file can fix, 0 to 4 seconds "
        "more each. Breaks with N changes: the nearest run that breaks it changes N of them "
        "from this draw (--order O --find PROPERTY shows it). Never: no run of the whole space "
        "breaks it. None found in N: no run breaks it in the first N runs, where each search "
        "stops (" +
        groupedNumber(runsPerSearch) + " runs).");
    return table;
}

}  // namespace qvaro
