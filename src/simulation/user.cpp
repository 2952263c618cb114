#include "simulation/user.h"

#include <algorithm>
#include <utility>

#include "console/label.h"

namespace qvaro {

namespace {

void logLine(const LabelPrinter& label, std::string_view format, const MulticastMessage& msg,
             int num, const Reporter& reporter, EventKind kind, std::int64_t at) {
    const std::string text =
        formatText(format, {reporter.clock.nowSeconds(), msg.seq, msg.messageType, msg.message});
    report(reporter, num, label.render(text), text,
           RunEvent{userTask(num - 1),
                    kind,
                    num - 1,
                    msg.seq,
                    msg.attempt,
                    msg.messageType,
                    msg.message,
                    at,
                    {}});
}

}  // namespace

void sortBufferMessages(std::vector<MulticastMessage>& messages) {
    std::sort(messages.begin(), messages.end(),
              [](const MulticastMessage& i, const MulticastMessage& j) { return i.seq < j.seq; });
}

void receiveMessage(UserState& state, MulticastMessage msg, int num, const Reporter& reporter,
                    CompletionCounter& wg) {
    // The instant the copy arrived: scheduled with it, or measured as it is taken.
    // Displays from the buffer happen at the same instant.
    const std::int64_t at = msg.arrivesAt >= 0 ? msg.arrivesAt : reporter.runTimeNow();
    if (msg.seq == state.localSeq + 1) {
        state.localSeq = msg.seq;
        logLine(SuccessLabel, "RECEIVED MESSAGE AND DISPLAY, Timestamp %v, Seq %d, Type %s, %s\n",
                msg, num, reporter, EventKind::Displayed, at);
        wg.lower();
        while (!state.buffer.empty() && state.buffer.front().seq == state.localSeq + 1) {
            ++state.localSeq;
            logLine(SuccessLabel, "DISPLAY FROM BUFFER, Timestamp %v, Seq %d, Type %s, %s\n",
                    state.buffer.front(), num, reporter, EventKind::DisplayedFromBuffer, at);
            wg.lower();
            state.buffer.erase(state.buffer.begin());
        }
    } else {
        logLine(InfoLabel,
                "RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp %v, Seq %d, Type %s, %s\n", msg,
                num, reporter, EventKind::HeldBack, at);
        state.buffer.push_back(std::move(msg));
        sortBufferMessages(state.buffer);
    }
}

void process(Channel<MulticastMessage>& in, int num, Reporter reporter, CompletionCounter& wg) {
    UserState state;
    while (true) receiveMessage(state, in.receive(), num, reporter, wg);
}

}  // namespace qvaro
