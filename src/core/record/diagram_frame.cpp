/*
 * Draws what surrounds the events in the diagram: the shared SVG definitions, the heading with its
 * legend, the lanes with the time axis, and the table of messages with notes on those not sent.
 * Each drawing function appends to the SvgOut it is given and takes its places from a finished
 * DiagramLayout, so the order of the calls is the order of painting. What the table shows depends
 * on the run: tableColumns decides it from the record, and the drawing follows. pauseStarts and
 * unsentNotes give the same wording as plain text to other callers.
 */
#include "core/record/diagram_parts.h"

#include <algorithm>

#include "core/record/diagram_geometry.h"
#include "core/record/diagram_legend.h"
#include "core/record/diagram_style.h"
#include "core/record/record_bounds.h"
#include "core/record/verdict.h"
#include "core/record/xml_text.h"
#include "core/scenario/process_fault.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// For the plain table with neither senders nor faults. The other layouts in tableColumns allow 16
// or 18, because the word has less room there.
constexpr std::size_t WordCellCharacters = 40;

// The standby's index means a standby only if the layout has one; otherwise the task is named as a
// user.
std::string laneName(const DiagramLayout& layout, TaskIndex task) {
    if (task == MainTask) return "Main";
    if (task == SequencerTask) return "Sequencer";
    if (layout.standby && task == StandbyTask) return "Standby";
    return "User " + std::to_string(userOfTask(task));
}

// The cleaned word cut to `limit` characters, an ellipsis marking the cut.
std::string shortWord(std::string_view word, std::size_t limit) {
    const std::string clean = cleanText(word);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        // Continuation bytes of UTF-8 are passed over, so the cut can fall only where a character
        // starts and never splits one.
        if ((static_cast<unsigned char>(clean[i]) & 0xC0) == 0x80) continue;
        // Reached only if another character follows the first `limit`, so a word of exactly that
        // length stays whole. With a limit of 3, "abc" stays and "abcd" becomes "abc" and the
        // ellipsis.
        if (characters == limit) return clean.substr(0, i) + "\xE2\x80\xA6";
        ++characters;
    }
    return clean;
}

std::string pauseText(std::int64_t nanos) {
    // Divides as a floating number to keep the fraction: 1'500'000'000 gives 1.5, where whole
    // division would give 1.
    return naturalNumber(static_cast<double>(nanos) / 1e9);
}

std::string senderName(int sender) {
    // Sender 0 stands for Main, and any other value is the user's number.
    return sender == 0 ? "Main" : "User " + std::to_string(sender);
}

// Whether the table says who sent each message and what a reply waits for: when
// anyone but Main sends, a message answers another, or the order has no sequencer.
bool tellsSenders(const RunRecord& record) {
    return record.info.order != OrderName::Sequencer ||
           std::any_of(record.info.messages.begin(), record.info.messages.end(),
                       [](const ScenarioRow& row) { return row.sender != 0 || row.replyTo != 0; });
}

// Whether the sequencer's numbers, which the marks carry, can differ from the
// lines: when users send, it numbers messages as they reach it.
bool numbersDiffer(const RunRecord& record) {
    // With the sequencer's order settled by the first test, tellsSenders comes down to whether
    // some message has a user as its sender or answers another.
    return record.info.order == OrderName::Sequencer && tellsSenders(record);
}

// Where the columns start (the numbers and the pause end there), and how much of
// the word shows.
struct TableColumns {
    // A 0 for seq or from means that the table has no such column. drawMessageTable tests seq for
    // this, but goes by tellsSenders for the From column.
    double number = 80, seq = 0, from = 0, type = 100, word = 200, pause = 760;
    std::size_t wordCharacters = WordCellCharacters;
};

// The values in braces follow the order of the fields. Whichever columns are shown, the pause ends
// at 760, so each added column takes its room from the word.
TableColumns tableColumns(const RunRecord& record) {
    // Has to be asked first: whenever the numbers differ the senders are told as well, so the next
    // test would catch those runs and the Seq column would never appear.
    if (numbersDiffer(record)) return TableColumns{80, 140, 160, 250, 340, 760, 16};
    if (tellsSenders(record)) return TableColumns{80, 0, 100, 190, 280, 760, 18};
    // A pause after a crash or restart line says so: the word leaves it room.
    if (!record.info.faults.empty()) return TableColumns{80, 0, 0, 100, 200, 760, 18};
    return TableColumns{};
}

// The crash or restart line each message's pause counts from, by line - 1: the
// last of those that stand right before it, or none.
std::vector<const ProcessFault*> faultsBefore(const RunRecord& record) {
    // The entries point into the record's own list of faults, so the record must outlive the
    // result.
    std::vector<const ProcessFault*> before(record.info.messages.size(), nullptr);
    for (const ProcessFault& fault : record.info.faults) {
        // A fault with `after` = 2 stands behind two messages and so goes to index 2, the third
        // message. A later fault at the same place replaces the earlier one, and one behind the
        // last message times nothing.
        if (fault.after < before.size()) before[fault.after] = &fault;
    }
    return before;
}

// A reply's pause runs from its sender's display of the message it answers; a
// message right after a crash or restart line is timed from that line.
std::string pauseStart(const ScenarioRow& row, const ProcessFault* after) {
    // The reply is tested first, so a reply right after a crash line is still timed from the
    // display it answers: "after User 2 displays message 1".
    if (row.replyTo != 0) {
        return formatText("after %s displays message %d", {senderName(row.sender), row.replyTo});
    }
    return after == nullptr ? std::string() : "after " + faultText(*after);
}

std::string pauseCell(const ScenarioRow& row, const ProcessFault* after) {
    const std::string start = pauseStart(row, after);
    // With no special start the cell is the bare number, which keeps the column short for ordinary
    // messages.
    return start.empty() ? pauseText(row.pause) : pauseText(row.pause) + " " + start;
}

// `seq` is the sequencer's number for the message where the table shows it, or 0.
std::string rowTooltip(std::size_t number, const ScenarioRow& row, bool senders,
                       std::uint64_t seq) {
    // The parts are added only where they say something, so a plain message from Main in a table
    // without senders reads just number, type and word.
    std::string text = formatText("Message %d", {number});
    if (senders) text += " from " + senderName(row.sender);
    if (seq != 0) text += formatText(", numbered %d by the sequencer", {seq});
    text += formatText(", %s, %s", {row.type, row.word});
    if (row.replyTo != 0) text += formatText(", answering message %d", {row.replyTo});
    return text;
}

}  // namespace

// Gives one text for each message, in the order of the messages, and an empty one where the pause
// has no special start. The wording is that of the table's own cells.
std::vector<std::string> pauseStarts(const RunRecord& record) {
    const std::vector<const ProcessFault*> timedFrom = faultsBefore(record);
    std::vector<std::string> starts;
    starts.reserve(record.info.messages.size());
    for (std::size_t k = 0; k < record.info.messages.size(); ++k)
        starts.push_back(pauseStart(record.info.messages[k], timedFrom[k]));
    return starts;
}

// These elements draw nothing themselves; lines and areas refer to them by id, so a changed id has
// to change wherever it is used.
void drawDefinitions(SvgOut& out) {
    out.raw("<defs>\n");
    for (int k = 0; k < TypeStrokeCount; ++k) {
        const TypeStroke& stroke = typeStrokeAt(k);
        // One arrowhead for each type stroke, because a marker takes its colour from its own path
        // and not from the line that carries it. refX 10 puts the tip exactly on the line's end,
        // and userSpaceOnUse keeps the head at 14 whatever the width of the line.
        out.raw("<marker")
            .attr("id", stroke.markerId)
            .raw(
                " viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerUnits=\"userSpaceOnUse\" "
                "markerWidth=\"14\" markerHeight=\"14\" orient=\"auto\"><path d=\"M0,0 L10,5 "
                "L0,10 z\"")
            .attr("fill", stroke.colour)
            .raw("/></marker>\n");
    }
    out.raw(
        "<marker id=\"qvaro-head-plain\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
        "markerUnits=\"userSpaceOnUse\" markerWidth=\"12\" markerHeight=\"12\" "
        "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#333333\"/></marker>\n");
    // A grey tile with one upright line on its left edge; turning the pattern by 45 degrees makes
    // the slanted hatching. The tile clips the half of the stroke that lies outside it.
    out.raw(
        "<pattern id=\"qvaro-hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"8\" height=\"8\" fill=\"#e4e4e4\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"8\" stroke=\"#777777\" "
        "stroke-width=\"3\"/></pattern>\n");
    out.raw("</defs>\n");
}

void drawHeading(SvgOut& out, const DiagramLayout& layout) {
    // Writes one text element per line and moves down by `gap` after each. `look` goes in as it
    // is, since it holds ready-made attributes, while the texts themselves are escaped.
    const auto lines = [&out](const std::vector<std::string>& texts, double y, double gap,
                              double size, std::string_view look) {
        for (const std::string& text : texts) {
            out.raw("<text x=\"24\"").attr("y", y).attr("font-size", size).raw(look).raw(">");
            out.escaped(text).raw("</text>\n");
            y += gap;
        }
    };
    constexpr double TitleGap = 34, CaptionGap = 20, TitleToCaption = 28;
    const double title = diagram::HeadingTop;
    lines(layout.headingLines, title, TitleGap, diagram::TitleSize,
          " class=\"heading\" font-weight=\"bold\"");
    // The caption starts below the last heading line: with two of them the first caption line is
    // 34 + 28 = 62 below the title. This counts on the layout giving at least one heading line.
    const double caption =
        title + TitleGap * static_cast<double>(layout.headingLines.size() - 1) + TitleToCaption;
    lines(layout.captionLines, caption, CaptionGap, diagram::CaptionSize,
          " class=\"caption\" fill=\"#333333\"");
    drawLegend(out, layout.legend);
}

void drawLanesAndAxis(SvgOut& out, const DiagramLayout& layout) {
    // Takes the distance of the first two lanes for all of them, or 80 if there is only one. Names
    // are half that high within 6 to 20: a gap of 30 gives 15, and a gap of 80 gives 20.
    const double gap = layout.laneY.size() > 1 ? layout.laneY[1] - layout.laneY[0] : 80;
    const double nameSize = std::clamp(gap * 0.5, 6.0, 20.0);
    const double axisY = layout.axisY;

    // Grid lines first, under everything.
    const std::vector<AxisTick> ticks = axisTicks(layout);
    out.raw("<g class=\"grid\" stroke=\"#d8d8d8\" stroke-width=\"1\">\n");
    for (const AxisTick& tick : ticks) {
        out.raw("<line")
            .attr("x1", tick.x)
            .attr("y1", layout.plotTop - 40)
            .attr("x2", tick.x)
            .attr("y2", axisY)
            .raw("/>\n");
    }
    out.raw("</g>\n");

    for (const TaskIndex task : layout.lanes) {
        // laneY is indexed by the task's slot and not by the position in `lanes`, so the two may
        // be in different orders.
        const std::size_t t = taskSlot(task);
        const double y = layout.laneY[t];
        // A lane the order does without is light and dashed, and says so.
        const bool unused = layout.sequencerUnused && t == static_cast<std::size_t>(SequencerTask);
        out.raw("<g class=\"lane\"")
            .raw(" data-task=\"")
            .integer(static_cast<std::int64_t>(t))
            .raw("\"><line")
            .attr("x1", layout.plotLeft - 8)
            .attr("y1", y)
            .attr("x2", layout.plotRight + 16)
            .attr("y2", y)
            .raw(unused ? " stroke=\"#aaaaaa\" stroke-width=\"2\" stroke-dasharray=\"8,6\"/>"
                        : " stroke=\"#222222\" stroke-width=\"2\"/>");
        // The white outline is painted before the letters, through paint-order, so the note stays
        // readable where lines cross it.
        if (unused) {
            out.raw("<text class=\"note unused\"")
                .attr("x", layout.plotLeft + UnusedNoteIndent)
                .attr("y", y - UnusedNoteRise)
                .attr("font-size", diagram::NoteSize)
                .raw(
                    " font-style=\"italic\" fill=\"#555555\" stroke=\"#ffffff\" "
                    "stroke-width=\"3\" paint-order=\"stroke\">")
                .raw(UnusedLaneNote)
                .raw("</text>");
        }
        // The name ends 18 to the left of the plot. An SVG text stands on its baseline, so it is
        // lowered by about a third of its size to sit level with the lane.
        out.raw("<text")
            .attr("x", layout.plotLeft - 18)
            .attr("y", y + nameSize * 0.35)
            .attr("font-size", nameSize)
            .raw(" font-weight=\"bold\" text-anchor=\"end\">")
            .raw(laneName(layout, task))
            .raw("</text></g>\n");
    }

    // Comes after the lanes and extends 16 past the plot on the right, as they do.
    out.raw("<g class=\"axis\"><line")
        .attr("x1", layout.plotLeft)
        .attr("y1", axisY)
        .attr("x2", layout.plotRight + 16)
        .attr("y2", axisY)
        .raw(" stroke=\"#000000\" stroke-width=\"2\"/>\n");
    // Uses the same ticks as the grid, so each label stands exactly under its grid line.
    for (const AxisTick& tick : ticks) {
        out.raw("<line")
            .attr("x1", tick.x)
            .attr("y1", axisY)
            .attr("x2", tick.x)
            .attr("y2", axisY + 9)
            .raw(" stroke=\"#000000\" stroke-width=\"2\"/><text")
            .attr("x", tick.x)
            .attr("y", axisY + 30)
            .raw(" font-size=\"17\" text-anchor=\"middle\">")
            .raw(tick.label)
            .raw("</text>\n");
    }
    // Names the unit once, on the baseline of the tick labels and in the column of the lane names,
    // so the labels can be bare numbers.
    out.raw("<text")
        .attr("x", layout.plotLeft - 18)
        .attr("y", axisY + 30)
        .raw(" font-size=\"17\" text-anchor=\"end\" font-style=\"italic\">seconds</text>\n</g>\n");
}

std::vector<std::string> unsentNotes(const RunRecord& record) {
    std::vector<std::string> notes;
    // Judging the whole run is needed only if something was not sent, so other runs return early
    // with no notes.
    if (std::none_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
            return e.kind == EventKind::NotSent || e.kind == EventKind::NotSentDown;
        }))
        return notes;
    const UnsentList unsent = unsentMessages(judgeRun(record).progress);
    for (const UnsentMessage& message : unsent.named) {
        // The three cases are a message whose sender was down, a reply whose sender never
        // displayed what it answers, and a reply with `answered` 0, where the message to be
        // answered was itself never sent.
        if (!message.reply) {
            notes.push_back(formatText("No. %d was not sent (User %d was down when it was due).",
                                       {message.line, message.user}));
        } else if (message.answered != 0) {
            notes.push_back(formatText("No. %d was not sent (User %d never displayed message %d).",
                                       {message.line, message.user, message.answered}));
        } else {
            notes.push_back(formatText("No. %d was not sent (it answers a message never sent).",
                                       {message.line}));
        }
    }
    // unsentMessages names only some of the messages when there are many; the rest are summed up
    // in one last line.
    if (unsent.more > 0) {
        notes.push_back(formatText(
            unsent.repliesOnly ? "… and %d more replies not sent." : "… and %d more not sent.",
            {unsent.more}));
    }
    return notes;
}

// Draws from the top down: title, heads, up to TableRows messages, a line for those left out, and
// the notes on messages not sent. The heads and rows test the same conditions for the optional
// columns, so a change to one needs the same change to the other.
void drawMessageTable(SvgOut& out, const RunRecord& record, const DiagramLayout& layout) {
    const auto& messages = record.info.messages;
    const double top = layout.tableTop;
    const bool senders = tellsSenders(record);
    const TableColumns columns = tableColumns(record);
    // Left empty when the table has no Seq column, which makes `seq` 0 in every row and keeps the
    // number out of the tooltip as well.
    const std::vector<std::uint64_t> numbers =
        columns.seq != 0 ? sequenceNumbers(record) : std::vector<std::uint64_t>{};
    const double NumberX = columns.number, TypeX = columns.type, WordX = columns.word,
                 PauseX = columns.pause;
    const std::vector<const ProcessFault*> timedFrom = faultsBefore(record);
    out.raw("<g class=\"messages\" font-size=\"17\">\n");
    out.raw("<text x=\"24\"")
        .attr("y", top - 34)
        .raw(" font-size=\"20\" font-weight=\"bold\">Messages</text>\n");
    // Each piece closes its own cell and opens the next text element, whose attributes the
    // following piece supplies. An optional column must therefore end with an open text tag too,
    // or the markup breaks where the column is left out.
    out.raw("<g font-weight=\"bold\"><text")
        .attr("x", NumberX)
        .attr("y", top)
        .raw(" text-anchor=\"end\">No.</text><text");
    if (columns.seq != 0)
        out.attr("x", columns.seq).attr("y", top).raw(" text-anchor=\"end\">Seq</text><text");
    if (senders) out.attr("x", columns.from).attr("y", top).raw(">From</text><text");
    out.attr("x", TypeX)
        .attr("y", top)
        .raw(">Type</text><text")
        .attr("x", WordX)
        .attr("y", top)
        .raw(">Word</text><text")
        .attr("x", PauseX)
        .attr("y", top)
        .raw(" text-anchor=\"end\">Pause before (s)</text></g>\n");
    if (messages.empty()) {
        out.raw("<text")
            .attr("x", TypeX)
            .attr("y", top + diagram::RowHeight)
            .raw(">No messages.</text>\n");
    }
    const std::size_t shown = std::min(messages.size(), diagram::TableRows);
    for (std::size_t k = 0; k < shown; ++k) {
        const ScenarioRow& row = messages[k];
        // The heads stand at `top`, so the first message is one row height below it.
        const double y = top + diagram::RowHeight * static_cast<double>(k + 1);
        out.raw("<g class=\"message-row\">");
        // The numbers are indexed by the message's line, which counts from 1, hence k + 1. The
        // size test also covers the empty list.
        const std::uint64_t seq = k + 1 < numbers.size() ? numbers[k + 1] : 0;
        // The title comes first within the group and serves as the tooltip for the whole row, so
        // the full word can be read there when its cell is cut short.
        out.title(rowTooltip(k + 1, row, senders, seq));
        // Shades every other row, starting with the first. The rectangle has to come before the
        // texts, since SVG paints later elements over earlier ones.
        if (k % 2 == 0) {
            out.raw("<rect x=\"24\"")
                .attr("y", y - 19)
                .attr("width", PauseX - 24 + 8)
                .raw(" height=\"26\" fill=\"#f0f0f0\"/>");
        }
        out.raw("<text")
            .attr("x", NumberX)
            .attr("y", y)
            .raw(" text-anchor=\"end\">")
            .integer(static_cast<std::int64_t>(k + 1))
            .raw("</text><text");
        if (columns.seq != 0) {
            out.attr("x", columns.seq).attr("y", y).raw(" text-anchor=\"end\">");
            if (seq != 0) {
                out.integer(static_cast<std::int64_t>(seq));
            } else {
                out.raw("\xE2\x80\x93");  // never numbered: the run ended first
            }
            out.raw("</text><text");
        }
        if (senders) {
            out.attr("x", columns.from)
                .attr("y", y)
                .raw(">")
                .raw(senderName(row.sender))
                .raw("</text><text");
        }
        // Type and word come from the scenario and may hold characters with a meaning in XML, so
        // they are escaped. Preserving the space keeps several blanks in a row inside a word from
        // shrinking to one.
        out.attr("x", TypeX)
            .attr("y", y)
            .raw(">")
            .escaped(row.type)
            .raw("</text><text")
            .attr("x", WordX)
            .attr("y", y)
            .raw(" xml:space=\"preserve\">")
            .escaped(shortWord(row.word, columns.wordCharacters))
            .raw("</text><text")
            .attr("x", PauseX)
            .attr("y", y)
            .raw(" text-anchor=\"end\">")
            .raw(pauseCell(row, timedFrom[k]))
            .raw("</text></g>\n");
    }
    // Takes the row right after the last listed message, and says how many are missing and how
    // many are shown.
    if (messages.size() > shown) {
        out.raw("<text")
            .attr("x", TypeX)
            .attr("y", top + diagram::RowHeight * static_cast<double>(shown + 1))
            .raw(" font-style=\"italic\">")
            .escaped(formatText("… and %d more messages, not listed here (the first %d are).",
                                {messages.size() - shown, shown}))
            .raw("</text>\n");
    }
    // The first free row: with 3 messages listed the notes start at row 4, or at row 5 when the
    // line about further messages takes row 4. Each note then moves the count on by one.
    double noteRow = static_cast<double>(shown + 1 + (messages.size() > shown ? 1 : 0));
    for (const std::string& note : unsentNotes(record)) {
        out.raw("<text class=\"not-sent\" x=\"24\"")
            .attr("y", top + diagram::RowHeight * noteRow++)
            .raw(" font-style=\"italic\">")
            .escaped(note)
            .raw("</text>\n");
    }
    out.raw("</g>\n");
}

}  // namespace qvaro
