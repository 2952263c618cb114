#include "simulation/sequencer.h"

#include "console/label.h"

namespace qvaro {

namespace {

// One line of the Sequencer section, with its event: the line's text, labelled.
void logLine(const Reporter& reporter, const LabelPrinter& label, const std::string& text,
             EventKind kind, int user, std::uint64_t seq, int attempt, const std::string& type,
             const std::string& word, std::int64_t at) {
    report(reporter, SequencerSection, label.render(text) + '\n', text,
           RunEvent{SequencerTask, kind, user, seq, attempt, type, word, at, {}});
}

}  // namespace

void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, int users, Links& links,
                     const Reporter& reporter) {
    const std::string& type = incoming.messageType;
    const std::string& word = incoming.message;
    const std::uint64_t next = seq + 1;
    const std::int64_t at =
        reporter.time != nullptr ? reporter.time->handover(next) : reporter.runTimeNow();
    logLine(reporter, InfoLabel,
            formatText("RECEIVED MESSAGE, Timestamp %v, Type %s, %s",
                       {reporter.clock.nowSeconds(), type, word}),
            EventKind::Sequenced, 0, next, 0, type, word, at);
    ++seq;
    for (int user = 1; user <= users; ++user) {
        // The copy leaves as it is handed to its link: scheduled, or measured now.
        const std::int64_t leaves =
            reporter.time != nullptr && reporter.time->scheduled() ? at : reporter.runTimeNow();
        links.send(user, MulticastMessage{seq, word, type});
        logLine(reporter, SuccessLabel,
                formatText("SENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
                           {user, reporter.clock.nowSeconds(), seq, type, word}),
                EventKind::CopySent, user, seq, 0, type, word, leaves);
    }
    if (links.announcesLast(seq)) {
        // Copies lost at the tail leave no gap to notice: every user learns
        // which number is the last.
        for (int user = 1; user <= users; ++user) {
            links.announceLast(user, seq);
            logLine(reporter, InfoLabel,
                    formatText("SENT LAST SEQ %d TO USER %d, Timestamp %v",
                               {seq, user, reporter.clock.nowSeconds()}),
                    EventKind::LastSeqSent, user, seq, 0, {}, {}, at);
        }
    }
    links.sequenced(seq);
}

void answerResendRequest(int user, const MulticastMessage& kept, int attempt, std::int64_t at,
                         const Reporter& reporter,
                         const std::function<void(const MulticastMessage&)>& sendAgain) {
    logLine(
        reporter, InfoLabel,
        formatText("RECEIVED RESEND REQUEST FROM USER %d, Timestamp %v, Seq %d, Type %s, %s",
                   {user, reporter.clock.nowSeconds(), kept.seq, kept.messageType, kept.message}),
        EventKind::ResendRequestReceived, user, kept.seq, attempt, kept.messageType, kept.message,
        at);
    MulticastMessage copy = kept;
    copy.attempt = attempt;
    sendAgain(copy);
    logLine(
        reporter, SuccessLabel,
        formatText("RESENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
                   {user, reporter.clock.nowSeconds(), kept.seq, kept.messageType, kept.message}),
        EventKind::CopyResent, user, kept.seq, attempt, kept.messageType, kept.message, at);
}

void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, MulticastList multicast,
                     const Reporter& reporter, const LinkDeps& link) {
    TaskPerCopyLinks links(multicast, link);
    sequenceMessage(seq, incoming, static_cast<int>(multicast.size()), links, reporter);
}

void sequencer(Channel<IncomingMessage>& incomingMsg, int users, Links& links, Reporter reporter) {
    std::uint64_t seq = 0;
    while (true) {
        const IncomingMessage incoming = incomingMsg.receive();
        sequenceMessage(seq, incoming, users, links, reporter);
    }
}

}  // namespace qvaro
