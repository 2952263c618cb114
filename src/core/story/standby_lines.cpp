/*
 * Builds the board lines of a takeover, from the silence noticed to the new numbering, along with
 * lines for copies that arrive late or get lost. Each builder formats its text and passes it to
 * standbyLine or senderLine, which decide the section and task the line appears under. Those two
 * leave type, word and scenario lines empty, so a builder whose event needs them fills them in
 * afterwards. Nothing here keeps state or decides what happens in the takeover; the values come
 * from the caller.
 */
#include "core/story/standby_lines.h"

#include <string>
#include <utility>

#include "core/story/orders/order.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// The event starts with attempt 0 and no type or word. The text is taken by value and moved on, so
// a caller can hand over a string it has just built without a copy.
BoardLine standbyLine(EventKind kind, int user, std::uint64_t seq, std::string text,
                      const TakeoverInput& input, LineKind look = LineKind::Info) {
    RunEvent event{StandbyTask, kind, user, seq, 0, {}, {}, input.at, {}};
    return BoardLine{StandbySection, look, std::move(text), std::move(event)};
}

// The counterpart of standbyLine for what a sender logs itself: task and section both follow from
// the same sender number, so they cannot disagree. The look is fixed to Info.
BoardLine senderLine(int sender, EventKind kind, std::uint64_t seq, std::string text,
                     const TakeoverInput& input) {
    RunEvent event{senderTask(sender), kind, sender, seq, 0, {}, {}, input.at, {}};
    return BoardLine{senderSection(sender), LineKind::Info, std::move(text), std::move(event)};
}

// "Seq 2, 4", or "nothing".
std::string heldList(const std::vector<MulticastMessage>& held) {
    if (held.empty()) return "nothing";
    std::string list = "Seq ";
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(held[i].seq);
    }
    return list;
}

// "Message 1, 2", or "none".
std::string lineList(const std::vector<std::uint64_t>& lines) {
    if (lines.empty()) return "none";
    std::string list = "Message ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(lines[i]);
    }
    return list;
}

// Keeps the order of held and gives one entry per copy, so entry i is the scenario line of
// held[i].
std::vector<std::uint64_t> linesOf(const std::vector<MulticastMessage>& held) {
    std::vector<std::uint64_t> lines;
    lines.reserve(held.size());
    for (const MulticastMessage& message : held) lines.push_back(message.line);
    return lines;
}

}  // namespace

// No user takes part, so the event's user is 0. The highest number seen travels in its seq field,
// and this is the one builder here that uses the Error look.
BoardLine silenceNoticedLine(std::uint64_t highest, const TakeoverInput& input) {
    return standbyLine(
        EventKind::SilenceNoticed, 0, highest,
        formatText("SILENCE NOTICED, %s, highest number seen Seq %d", {input.stamp, highest}),
        input, LineKind::Error);
}

BoardLine takeoverStartedLine(StandbyKind kind, std::uint64_t from, const TakeoverInput& input) {
    const bool careful = kind == StandbyKind::Careful;
    // Both wordings take the stamp and then the number, so one argument list serves them. The
    // number means different things: the floor for the users' reports when careful, the first
    // number to give when careless.
    return standbyLine(EventKind::TakeoverStarted, 0, from,
                       formatText(careful ? "TAKEOVER STARTED, careful, %s, asking the users "
                                            "from Seq %d"
                                          : "TAKEOVER STARTED, careless, %s, numbering from Seq %d",
                                  {input.stamp, from}),
                       input);
}

// The event's seq holds the floor asked from, not the number of a particular message.
BoardLine reportAskedLine(int user, std::uint64_t floor, const TakeoverInput& input) {
    return standbyLine(
        EventKind::ReportAsked, user, floor,
        formatText("ASKED USER %d FOR ITS REPORT FROM SEQ %d, %s", {user, floor, input.stamp}),
        input);
}

BoardLine reportGivenLine(int user, std::uint64_t displayedUpTo,
                          const std::vector<MulticastMessage>& held, const TakeoverInput& input) {
    BoardLine line =
        senderLine(user, EventKind::ReportGiven, displayedUpTo,
                   formatText("REPORTED TO THE STANDBY, %s, displayed up to Seq %d, holds %s",
                              {input.stamp, displayedUpTo, heldList(held)}),
                   input);
    line.event.lines = linesOf(held);
    return line;
}

// Records the same report as reportGivenLine, this time from the standby's side, so the user has
// to be named in the text.
BoardLine reportReceivedLine(int user, std::uint64_t displayedUpTo,
                             const std::vector<MulticastMessage>& held,
                             const TakeoverInput& input) {
    BoardLine line =
        standbyLine(EventKind::ReportReceived, user, displayedUpTo,
                    formatText("RECEIVED REPORT FROM USER %d, %s, displayed up to Seq %d, holds %s",
                               {user, input.stamp, displayedUpTo, heldList(held)}),
                    input);
    line.event.lines = linesOf(held);
    return line;
}

BoardLine sentOnLine(int user, const MulticastMessage& copy, const TakeoverInput& input) {
    BoardLine line =
        standbyLine(EventKind::SentOn, user, copy.seq,
                    formatText("SENT ON TO USER %d, %s, Seq %d, Type %s, %s",
                               {user, input.stamp, copy.seq, copy.messageType, copy.message}),
                    input, LineKind::Success);
    // standbyLine left these empty; they tie the event to the message and its scenario line, as
    // the text alone would not for a reader of the fields.
    line.event.type = copy.messageType;
    line.event.word = copy.message;
    line.event.line = copy.line;
    return line;
}

// The text takes the number before the user, while the event takes the user before the number; the
// argument orders differ on purpose of the wording.
BoardLine numberVoidLine(int user, std::uint64_t seq, const TakeoverInput& input) {
    return standbyLine(EventKind::NumberVoid, user, seq,
                       formatText("VOID SEQ %d TO USER %d, %s", {seq, user, input.stamp}), input);
}

// Logged in the user's own section, which is why the text does not name the user.
BoardLine voidReceivedLine(int user, std::uint64_t seq, const TakeoverInput& input) {
    return senderLine(user, EventKind::VoidReceived, seq,
                      formatText("RECEIVED VOID SEQ %d, %s", {seq, input.stamp}), input);
}

// Differs from voidReceivedLine in kind and wording, so receiving a void number and passing over
// it show up as two separate events.
BoardLine voidSkippedLine(int user, std::uint64_t seq, const TakeoverInput& input) {
    return senderLine(user, EventKind::VoidSkipped, seq,
                      formatText("SKIPPED VOID SEQ %d, %s", {seq, input.stamp}), input);
}

// A null list and an empty one read differently: null leaves the "numbered" part out, empty ends
// the text with "numbered: none". The event's lines are empty in both cases, so only the text
// tells them apart.
BoardLine sendersToldLine(int sender, const std::vector<std::uint64_t>* numbered,
                          const TakeoverInput& input) {
    std::string text =
        formatText("TOLD %s OF THE NEW SEQUENCER, %s", {senderWord(sender), input.stamp});
    if (numbered != nullptr) {
        text += ", numbered: ";
        text += lineList(*numbered);
    }
    // The text is moved away here, so any addition to it has to come before this call.
    BoardLine line = standbyLine(EventKind::SendersTold, sender, 0, std::move(text), input);
    if (numbered != nullptr) line.event.lines = *numbered;
    return line;
}

// The list holds scenario lines, not sequence numbers, and goes into both the text and
// event.lines. An empty list reads "sending again: none".
BoardLine toldReceivedLine(int sender, const std::vector<std::uint64_t>& again,
                           const TakeoverInput& input) {
    BoardLine line = senderLine(sender, EventKind::ToldReceived, 0,
                                formatText("TOLD OF THE NEW SEQUENCER, %s, sending again: %s",
                                           {input.stamp, lineList(again)}),
                                input);
    line.event.lines = again;
    return line;
}

// The event's seq is the first number to be given, not one already in use.
BoardLine newNumberingLine(std::uint64_t from, const TakeoverInput& input) {
    return standbyLine(EventKind::NewNumbering, 0, from,
                       formatText("NEW NUMBERING FROM SEQ %d, %s", {from, input.stamp}), input,
                       LineKind::Success);
}

BoardLine lateCopyLine(const MulticastMessage& copy, const TakeoverInput& input) {
    BoardLine line =
        standbyLine(EventKind::LateCopyIgnored, 0, copy.seq,
                    formatText("LATE COPY IGNORED, %s, Seq %d, Type %s, %s",
                               {input.stamp, copy.seq, copy.messageType, copy.message}),
                    input);
    // The message's details are copied over so that the event can still be matched to its scenario
    // line although the copy is ignored.
    line.event.type = copy.messageType;
    line.event.word = copy.message;
    line.event.line = copy.line;
    return line;
}

BoardLine standbyLostLine(const MulticastMessage& copy, const TakeoverInput& input) {
    BoardLine line =
        standbyLine(EventKind::CopyLost, 0, copy.seq,
                    formatText("LOST IN TRANSIT, %s, Seq %d, Type %s, %s",
                               {input.stamp, copy.seq, copy.messageType, copy.message}),
                    input);
    line.event.type = copy.messageType;
    line.event.word = copy.message;
    line.event.line = copy.line;
    // Of the builders here that describe a copy, this one alone also passes on drawn.
    line.event.drawn = copy.drawn;
    return line;
}

// Changes a finished line in place. Section and task are set together so that the board and the
// event agree on whose line it is; text, look, kind and the event's other fields stay as they
// were.
void asStandbys(BoardLine& line) {
    line.section = StandbySection;
    line.event.task = StandbyTask;
}

}  // namespace qvaro
