#include "simulation/sequencer.h"

#include "console/label.h"

namespace qvaro {

void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, int users, Links& links,
                     const Reporter& reporter) {
    const std::uint64_t next = seq + 1;
    const std::int64_t at =
        reporter.time != nullptr ? reporter.time->handover(next) : reporter.runTimeNow();
    {
        const std::string text =
            formatText("RECEIVED MESSAGE, Timestamp %v, Type %s, %s",
                       {reporter.clock.nowSeconds(), incoming.messageType, incoming.message});
        report(reporter, SequencerSection, InfoLabel.render(text) + '\n', text,
               RunEvent{SequencerTask,
                        EventKind::Sequenced,
                        0,
                        next,
                        0,
                        incoming.messageType,
                        incoming.message,
                        at,
                        {}});
    }
    ++seq;
    for (int user = 1; user <= users; ++user) {
        // The copy leaves as it is handed to its link: scheduled, or measured now.
        const std::int64_t leaves =
            reporter.time != nullptr && reporter.time->scheduled() ? at : reporter.runTimeNow();
        links.send(user, MulticastMessage{seq, incoming.message, incoming.messageType});
        const std::string text = formatText(
            "SENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
            {user, reporter.clock.nowSeconds(), seq, incoming.messageType, incoming.message});
        report(reporter, SequencerSection, SuccessLabel.render(text) + '\n', text,
               RunEvent{SequencerTask,
                        EventKind::CopySent,
                        user,
                        seq,
                        0,
                        incoming.messageType,
                        incoming.message,
                        leaves,
                        {}});
    }
    if (links.announcesLast(seq)) {
        // Copies lost at the tail leave no gap to notice: every user learns
        // which number is the last.
        for (int user = 1; user <= users; ++user) {
            links.announceLast(user, seq);
            const std::string text = formatText("SENT LAST SEQ %d TO USER %d, Timestamp %v",
                                                {seq, user, reporter.clock.nowSeconds()});
            report(reporter, SequencerSection, InfoLabel.render(text) + '\n', text,
                   RunEvent{SequencerTask, EventKind::LastSeqSent, user, seq, 0, {}, {}, at, {}});
        }
    }
    links.sequenced(seq);
}

void answerResendRequest(int user, const MulticastMessage& kept, int attempt, std::int64_t at,
                         const Reporter& reporter,
                         const std::function<void(const MulticastMessage&)>& sendAgain) {
    {
        const std::string text = formatText(
            "RECEIVED RESEND REQUEST FROM USER %d, Timestamp %v, Seq %d, Type %s, %s",
            {user, reporter.clock.nowSeconds(), kept.seq, kept.messageType, kept.message});
        report(reporter, SequencerSection, InfoLabel.render(text) + '\n', text,
               RunEvent{SequencerTask,
                        EventKind::ResendRequestReceived,
                        user,
                        kept.seq,
                        attempt,
                        kept.messageType,
                        kept.message,
                        at,
                        {}});
    }
    MulticastMessage copy = kept;
    copy.attempt = attempt;
    sendAgain(copy);
    const std::string text =
        formatText("RESENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
                   {user, reporter.clock.nowSeconds(), kept.seq, kept.messageType, kept.message});
    report(reporter, SequencerSection, SuccessLabel.render(text) + '\n', text,
           RunEvent{SequencerTask,
                    EventKind::CopyResent,
                    user,
                    kept.seq,
                    attempt,
                    kept.messageType,
                    kept.message,
                    at,
                    {}});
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
