#include "simulation/user.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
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
    const auto bySeq = [](const MulticastMessage& i, const MulticastMessage& j) {
        return i.seq < j.seq;
    };
    if (messages.size() < 2) return;
    // The usual case: a sorted buffer with one arrival appended. Moving the
    // arrival into its place costs one pass instead of a sort, which matters
    // when thousands of copies wait behind one gap.
    const auto last = std::prev(messages.end());
    if (std::is_sorted(messages.begin(), last, bySeq)) {
        std::rotate(std::upper_bound(messages.begin(), last, *last, bySeq), last, messages.end());
        return;
    }
    std::sort(messages.begin(), messages.end(), bySeq);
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
        // Drains the buffer's front; the displayed copies leave it in one step
        // at the end rather than one by one, which would move the rest each time.
        std::size_t drained = 0;
        while (drained < state.buffer.size() && state.buffer[drained].seq == state.localSeq + 1) {
            ++state.localSeq;
            logLine(SuccessLabel, "DISPLAY FROM BUFFER, Timestamp %v, Seq %d, Type %s, %s\n",
                    state.buffer[drained], num, reporter, EventKind::DisplayedFromBuffer, at);
            wg.lower();
            ++drained;
        }
        state.buffer.erase(state.buffer.begin(),
                           state.buffer.begin() + static_cast<std::ptrdiff_t>(drained));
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
