/*
 * Turns an arriving message, an announcement or a resend request into Effects: board lines to log
 * and sends to put on their way. Taking a message is the one step that changes SequencerState,
 * raising seq and storing the copy; announcing and answering only read it. Answers rely on
 * kept[seq - 1] being the copy numbered seq, which holds as long as the counter and the vector
 * grow together from empty.
 */
#include "core/story/sequencer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/text/format.h"
#include "core/text/run_time.h"

namespace qvaro {

namespace {

void logLine(Effects& effects, LineKind look, std::string text, EventKind kind, int user,
             std::uint64_t seq, int attempt, const std::string& type, const std::string& word,
             std::int64_t at, std::uint64_t line) {
    RunEvent event{SequencerTask, kind, user, seq, attempt, type, word, at, {}};
    event.line = line;
    effects.lines.push_back(BoardLine{SequencerSection, look, std::move(text), std::move(event)});
}

}  // namespace

Effects sequencerTakes(SequencerState& state, const IncomingMessage& incoming,
                       const SequencerInput& input) {
    Effects effects;
    const std::string& type = incoming.messageType;
    const std::string& word = incoming.message;
    const std::uint64_t seq = ++state.seq;
    // A negative count is cut to 0 before the cast, since as an unsigned size it would turn huge
    // and make reserve throw. For 3 users the reserve covers 4 lines: the received one and a line
    // per copy.
    const auto users = static_cast<std::size_t>(std::max(input.users, 0));
    effects.lines.reserve(users + 1);
    effects.sends.reserve(users);
    const std::string received =
        !input.text ? std::string()
        : input.sender == 0
            ? formatText("RECEIVED MESSAGE, %s, Type %s, %s", {input.stamp, type, word})
            : formatText("RECEIVED MESSAGE FROM USER %d, %s, Type %s, %s",
                         {input.sender, input.stamp, type, word});
    logLine(effects, LineKind::Info, received, EventKind::Sequenced, input.sender, seq, 0, type,
            word, input.at, input.line);
    MulticastMessage copy{seq, word, type};
    // The line is set before the copy is stored, so that a later resend still names the scenario
    // line it came from.
    copy.line = input.line;
    state.kept.push_back(copy);
    for (int user = 1; user <= input.users; ++user) {
        effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
        logLine(effects, LineKind::Success,
                input.text ? formatText("SENT MESSAGE TO USER %d, %s, Seq %d, Type %s, %s",
                                        {user, input.stamp, seq, type, word})
                           : std::string(),
                EventKind::CopySent, user, seq, 0, type, word, input.at, input.line);
    }
    // state.seq was raised above, so the announcement names the number just given. Its lines and
    // sends are appended behind those of the copies.
    if (input.announceAt != 0 && seq == input.announceAt) {
        // Copies lost at the tail leave no gap to notice: every user learns
        // which number is the last.
        Effects announced = sequencerAnnounces(state, input);
        for (BoardLine& line : announced.lines) effects.lines.push_back(std::move(line));
        for (Outgoing& out : announced.sends) effects.sends.push_back(std::move(out));
    }
    return effects;
}

Effects sequencerAnnounces(const SequencerState& state, const SequencerInput& input) {
    Effects effects;
    const std::uint64_t seq = state.seq;
    for (int user = 1; user <= input.users; ++user) {
        MulticastMessage announcement{seq, "", ""};
        announcement.kind = CopyKind::LastSeq;
        effects.sends.push_back(Outgoing{Outgoing::Kind::Announcement, user, announcement});
        // This text is built even when input.text is false. The scenario line is 0 because an
        // announcement belongs to no single message.
        logLine(effects, LineKind::Info,
                formatText("SENT LAST SEQ %d TO USER %d, %s", {seq, user, input.stamp}),
                EventKind::LastSeqSent, user, seq, 0, {}, {}, input.at, 0);
    }
    return effects;
}

Effects sequencerAnswers(const SequencerState& state, int user, std::uint64_t seq, int attempt,
                         const SequencerInput& input) {
    Effects effects;
    // Number 0 would make seq - 1 wrap around, and a number past the end has no kept copy. With 3
    // kept, requests for 1 to 3 are answered, while 4 gives empty Effects without even a log line.
    if (seq == 0 || seq > state.kept.size()) return effects;
    const MulticastMessage& kept = state.kept[seq - 1];
    logLine(effects, LineKind::Info,
            formatText("RECEIVED RESEND REQUEST FROM USER %d, %s, Seq %d, Type %s, %s",
                       {user, input.stamp, kept.seq, kept.messageType, kept.message}),
            EventKind::ResendRequestReceived, user, kept.seq, attempt, kept.messageType,
            kept.message, input.at, kept.line);
    // The attempt goes on a fresh copy, so the kept one stays as it was numbered.
    MulticastMessage copy = kept;
    copy.attempt = attempt;
    effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
    logLine(effects, LineKind::Success,
            formatText("RESENT MESSAGE TO USER %d, %s, Seq %d, Type %s, %s",
                       {user, input.stamp, kept.seq, kept.messageType, kept.message}),
            EventKind::CopyResent, user, kept.seq, attempt, kept.messageType, kept.message,
            input.at, kept.line);
    return effects;
}

}  // namespace qvaro
