/*
 * Works out what the sequencer does with each input, then carries it out on the live channels.
 * sequencerTakes, sequencerAnnounces and sequencerAnswers only return Effects, lines and sends in
 * order, and touch no channel, clock or board. sequenceMessage builds the input, calls
 * sequencerTakes and plays the result back line by line. The state's seq and kept must grow
 * together, as resends look copies up by number.
 */
#include "simulation/sequencer.h"

#include <string>
#include <utility>

#include "console/label.h"
#include "simulation/run_time.h"

namespace qvaro {

namespace {

// The board line stores the address of label, so the label must outlive the effects.
void logLine(Effects& effects, const LabelPrinter& label, std::string text, EventKind kind,
             int user, std::uint64_t seq, int attempt, const std::string& type,
             const std::string& word, std::int64_t at, std::uint64_t line) {
    RunEvent event{SequencerTask, kind, user, seq, attempt, type, word, at, {}};
    event.line = line;
    effects.lines.push_back(BoardLine{SequencerSection, &label, std::move(text), std::move(event)});
}

}  // namespace

Effects sequencerTakes(SequencerState& state, const IncomingMessage& incoming,
                       const SequencerInput& input) {
    Effects effects;
    const std::string& type = incoming.messageType;
    const std::string& word = incoming.message;
    const std::uint64_t seq = ++state.seq;
    const std::string received =
        input.sender == 0
            ? formatText("RECEIVED MESSAGE, %s, Type %s, %s", {input.stamp, type, word})
            : formatText("RECEIVED MESSAGE FROM USER %d, %s, Type %s, %s",
                         {input.sender, input.stamp, type, word});
    logLine(effects, InfoLabel, received, EventKind::Sequenced, input.sender, seq, 0, type, word,
            input.at, input.line);
    // The record takes the word before the type, while logLine takes the type first; both are
    // strings, so a swap would still compile.
    MulticastMessage copy{seq, word, type};
    copy.line = input.line;
    // Number seq lands at index seq - 1, which sequencerAnswers relies on; the state must
    // therefore start with seq 0 and nothing kept.
    state.kept.push_back(copy);
    for (int user = 1; user <= input.users; ++user) {
        // Send and line are added as a pair for each user; sequenceMessage matches them by this
        // order.
        effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
        logLine(effects, SuccessLabel,
                formatText("SENT MESSAGE TO USER %d, %s, Seq %d, Type %s, %s",
                           {user, input.stamp, seq, type, word}),
                EventKind::CopySent, user, seq, 0, type, word, input.at, input.line);
    }
    // An announceAt of 0 means no announcement.
    if (input.announceAt != 0 && seq == input.announceAt) {
        // Copies lost at the tail leave no gap to notice: every user learns
        // which number is the last.
        Effects announced = sequencerAnnounces(state, input);
        for (BoardLine& line : announced.lines) effects.lines.push_back(std::move(line));
        for (Outgoing& out : announced.sends) effects.sends.push_back(std::move(out));
    }
    return effects;
}

// Tells each user the last number given so far, without a word or type, and leaves the state
// unchanged.
Effects sequencerAnnounces(const SequencerState& state, const SequencerInput& input) {
    Effects effects;
    const std::uint64_t seq = state.seq;
    for (int user = 1; user <= input.users; ++user) {
        MulticastMessage announcement{seq, "", ""};
        announcement.kind = CopyKind::LastSeq;
        effects.sends.push_back(Outgoing{Outgoing::Kind::Announcement, user, announcement});
        logLine(effects, InfoLabel,
                formatText("SENT LAST SEQ %d TO USER %d, %s", {seq, user, input.stamp}),
                EventKind::LastSeqSent, user, seq, 0, {}, {}, input.at, 0);
    }
    return effects;
}

Effects sequencerAnswers(const SequencerState& state, int user, std::uint64_t seq, int attempt,
                         const SequencerInput& input) {
    Effects effects;
    // A number never given out yields no lines and no sends. With 3 copies kept, 2 reads index 1,
    // while 0 and 4 end here; without the zero test, seq - 1 would wrap around.
    if (seq == 0 || seq > state.kept.size()) return effects;
    const MulticastMessage& kept = state.kept[seq - 1];
    logLine(effects, InfoLabel,
            formatText("RECEIVED RESEND REQUEST FROM USER %d, %s, Seq %d, Type %s, %s",
                       {user, input.stamp, kept.seq, kept.messageType, kept.message}),
            EventKind::ResendRequestReceived, user, kept.seq, attempt, kept.messageType,
            kept.message, input.at, kept.line);
    // The attempt is set on a duplicate, so the kept copy stays as it was for later requests.
    MulticastMessage copy = kept;
    copy.attempt = attempt;
    effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
    logLine(effects, SuccessLabel,
            formatText("RESENT MESSAGE TO USER %d, %s, Seq %d, Type %s, %s",
                       {user, input.stamp, kept.seq, kept.messageType, kept.message}),
            EventKind::CopyResent, user, kept.seq, attempt, kept.messageType, kept.message,
            input.at, kept.line);
    return effects;
}

void sequenceMessage(SequencerState& state, const IncomingMessage& incoming,
                     MulticastList multicast, const Reporter& reporter, const LinkDeps& link) {
    SequencerInput input;
    input.users = static_cast<int>(multicast.size());
    // The clock is read once per message, so its received line and all its sent lines carry the
    // same stamp.
    const std::string stamp = wallClockStamp(reporter.clock.nowSeconds());
    input.stamp = stamp;
    const Effects effects = sequencerTakes(state, incoming, input);
    // Each copy leaves before its line is logged, as its delivery starts.
    std::size_t next = 0;
    for (const BoardLine& line : effects.lines) {
        if (line.event.kind == EventKind::CopySent && next < effects.sends.size()) {
            const Outgoing& copy = effects.sends[next++];
            startDelivery(*multicast[static_cast<std::size_t>(copy.user) - 1], copy.message, link);
        }
        show(reporter, line);
    }
}

void sequencer(Channel<IncomingMessage>& incomingMsg, MulticastList multicast, Reporter reporter,
               LinkDeps link) {
    // The state belongs to this task alone and needs no lock; each message is finished before the
    // next is taken, so numbers follow the order of receipt.
    SequencerState state;
    while (true) sequenceMessage(state, incomingMsg.receive(), multicast, reporter, link);
}

}  // namespace qvaro
