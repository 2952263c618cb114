/*
 * Runs the sequencer on live channels: the endless loop takes a message, sequencerTakes decides
 * its number, lines and sends, and sequenceMessage starts the deliveries and shows the lines.
 */
#include "simulation/sequencer_task.h"

#include <string>

#include "core/text/run_time.h"

namespace qvaro {

void sequenceMessage(SequencerState& state, const IncomingMessage& incoming,
                     MulticastList multicast, const Reporter& reporter, const LinkDeps& link) {
    SequencerInput input;
    input.users = static_cast<int>(multicast.size());
    const std::string stamp = wallClockStamp(reporter.clock.nowSeconds());
    input.stamp = stamp;
    const Effects effects = sequencerTakes(state, incoming, input);
    // Each copy leaves before its line is logged, as its delivery starts.
    std::size_t next = 0;
    for (const BoardLine& line : effects.lines) {
        // Only CopySent lines consume a send, so the received line passes without advancing next.
        if (line.event.kind == EventKind::CopySent && next < effects.sends.size()) {
            const Outgoing& copy = effects.sends[next++];
            // Users count from 1 and channels from 0; startDelivery returns at once, so a copy's
            // delay does not hold up the loop.
            startDelivery(*multicast[static_cast<std::size_t>(copy.user) - 1], copy.message, link);
        }
        show(reporter, line);
    }
}

void sequencer(Channel<IncomingMessage>& incomingMsg, MulticastList multicast, Reporter reporter,
               LinkDeps link) {
    // Lives as long as the loop, so numbering carries on from one message to the next.
    SequencerState state;
    while (true) sequenceMessage(state, incomingMsg.receive(), multicast, reporter, link);
}

}  // namespace qvaro
