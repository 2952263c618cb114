#include "simulation/sequencer.h"

#include "console/label.h"

namespace qvaro {

void sequenceMessage(std::uint64_t& seq, const IncomingMessage& incoming, MulticastList multicast,
                     const Reporter& reporter, const LinkDeps& link) {
    printMessage(reporter.board,
                 InfoLabel.renderFormatLine(
                     "RECEIVED MESSAGE, Timestamp %v, Type %s, %s",
                     {reporter.clock.nowSeconds(), incoming.messageType, incoming.message}),
                 SequencerSection, reporter.area);
    ++seq;
    for (std::size_t i = 0; i < multicast.size(); ++i) {
        startDelivery(*multicast[i], MulticastMessage{seq, incoming.message, incoming.messageType},
                      link);
        const int user = static_cast<int>(i) + 1;
        printMessage(
            reporter.board,
            SuccessLabel.renderFormatLine(
                "SENT MESSAGE TO USER %d, Timestamp %v, Seq %d, Type %s, %s",
                {user, reporter.clock.nowSeconds(), seq, incoming.messageType, incoming.message}),
            SequencerSection, reporter.area);
    }
}

void sequencer(Channel<IncomingMessage>& incomingMsg, MulticastList multicast, Reporter reporter,
               LinkDeps link) {
    std::uint64_t seq = 0;
    while (true) {
        const IncomingMessage incoming = incomingMsg.receive();
        sequenceMessage(seq, incoming, multicast, reporter, link);
    }
}

}  // namespace qvaro
