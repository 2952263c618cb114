// The sequencer's order: Main hands its messages over at once, a user sends
// its own over an uplink; the sequencer numbers them as they reach it and every
// user displays the numbers in sequence, asking again for missing ones when the
// run recovers losses.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/story/down_lines.h"
#include "core/story/orders/order_makers.h"
#include "core/story/sender.h"
#include "core/story/sequencer.h"
#include "core/story/user.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

class SequencerOrder final : public Order {
public:
    explicit SequencerOrder(const OrderSetup& setup)
        : Order(setup.users),
          setup_(setup),
          users_(static_cast<std::size_t>(setup.users)),
          expected_(setup.messages) {}

    Effects begin(const OrderInput&) override { return {}; }

    Effects send(const MessagesQueue& entry, std::uint64_t line, const OrderInput& input) override {
        const SendInput sendInput{line, input.stamp, input.at};
        if (entry.sender == 0) {
            Effects effects;
            effects.lines.push_back(mainHandsOver(entry.incomingMessage, sendInput));
            if (isDown(SequencerProcess)) {
                // Main hands over at once: a sequencer that is down loses it there.
                MulticastMessage lost{0, entry.incomingMessage.message,
                                      entry.incomingMessage.messageType};
                lost.line = line;
                effects.lines.push_back(lostAtDownLine(
                    SequencerProcess, Parcel::HandOver,
                    formatText("Message from Main, Type %s, %s", {lost.messageType, lost.message}),
                    0, lost, input.stamp, input.at));
                return effects;
            }
            append(effects, take(entry.incomingMessage, line, 0, input));
            return effects;
        }
        Effects effects;
        effects.lines.push_back(userSends(entry.sender, entry.incomingMessage, sendInput));
        MulticastMessage message{0, entry.incomingMessage.message,
                                 entry.incomingMessage.messageType};
        message.line = line;
        effects.sends.push_back(Outgoing{Outgoing::Kind::Uplink, entry.sender, message});
        return effects;
    }

    Effects arrive(const Outgoing& parcel, const OrderInput& input) override {
        switch (parcel.kind) {
            case Outgoing::Kind::Uplink:
                return take(IncomingMessage{parcel.message.message, parcel.message.messageType},
                            parcel.message.line, parcel.user, input);
            case Outgoing::Kind::Request: {
                SequencerInput sequencerInput;
                sequencerInput.users = setup_.users;
                sequencerInput.stamp = input.stamp;
                sequencerInput.at = input.at;
                return sequencerAnswers(sequencer_, parcel.user, parcel.message.seq,
                                        parcel.message.attempt, sequencerInput);
            }
            case Outgoing::Kind::Copy:
            case Outgoing::Kind::Announcement:
            case Outgoing::Kind::Timer:
                return userTakes(parcel.user, parcel.message, input);
            case Outgoing::Kind::Quiet:
                return quiet(parcel.message.seq, input);
            case Outgoing::Kind::Proposal:
            case Outgoing::Kind::Final:
                break;
        }
        return {};
    }

    // Whether telling the users the last number again would tell one of them
    // something: a user that has not displayed it and has not learnt of it.
    // A user that is down hears nothing, and a sequencer that is down tells nothing.
    bool settled() const override {
        if (isDown(SequencerProcess)) return true;
        const std::uint64_t last = sequencer_.seq;
        for (int user = 1; user <= setup_.users; ++user) {
            const UserState& state = users_[static_cast<std::size_t>(user) - 1];
            if (!isDown(user) && state.localSeq < last && state.noticedBelow <= last) return false;
        }
        return true;
    }

    // A user keeps the last number it displayed (and how often it asked for
    // each, so that its requests stay apart), and forgets what it held back and
    // which gaps it was waiting out.
    void forget(int process) override {
        if (process == SequencerProcess) return;
        UserState& state = users_[static_cast<std::size_t>(process) - 1];
        state.buffer.clear();
        state.noticedBelow = state.localSeq + 1;
    }

    // The last number is the one given to the last line that will be sent: when
    // that is the number given already, every user learns it now.
    Effects notSent(std::uint64_t, const OrderInput& input) override {
        if (expected_ > 0) --expected_;
        if (!setup_.recover || isDown(SequencerProcess) || sequencer_.seq == 0 ||
            sequencer_.seq != expected_)
            return {};
        SequencerInput sequencerInput;
        sequencerInput.users = setup_.users;
        sequencerInput.stamp = input.stamp;
        sequencerInput.at = input.at;
        return sequencerAnnounces(sequencer_, sequencerInput);
    }

    Effects end(const OrderInput& input) override {
        // Every number given is due; a reply that was never sent got none.
        MulticastMessage question{sequencer_.seq, "", ""};
        question.kind = CopyKind::StuckCheck;
        Effects effects;
        for (int user = 1; user <= setup_.users; ++user) {
            if (isDown(user)) continue;
            append(effects, userReceives(users_[static_cast<std::size_t>(user) - 1], question,
                                         UserInput{user, input.stamp, input.at, false}));
        }
        return effects;
    }

private:
    static void append(Effects& to, Effects from) {
        for (BoardLine& line : from.lines) to.lines.push_back(std::move(line));
        for (Outgoing& out : from.sends) to.sends.push_back(std::move(out));
        to.displayed += from.displayed;
    }

    Effects take(const IncomingMessage& message, std::uint64_t line, int sender,
                 const OrderInput& input) {
        SequencerInput sequencerInput;
        sequencerInput.users = setup_.users;
        sequencerInput.stamp = input.stamp;
        sequencerInput.at = input.at;
        sequencerInput.line = line;
        sequencerInput.sender = sender;
        sequencerInput.announceAt = setup_.recover ? expected_ : 0;
        Effects effects = sequencerTakes(sequencer_, message, sequencerInput);
        if (setup_.recover) effects.sends.push_back(quietTimer());
        return effects;
    }

    // The sequencer waits for quiet after its latest number: a copy of the last
    // message lost, or a message nobody can know was coming (a reply), leaves no
    // gap for a user to notice until it hears that number.
    Outgoing quietTimer() const {
        MulticastMessage last{sequencer_.seq, "", ""};
        return Outgoing{Outgoing::Kind::Quiet, 0, last};
    }

    Effects quiet(std::uint64_t givenLast, const OrderInput& input) {
        // A number given since then started a wait of its own.
        if (givenLast != sequencer_.seq) return {};
        SequencerInput sequencerInput;
        sequencerInput.users = setup_.users;
        sequencerInput.stamp = input.stamp;
        sequencerInput.at = input.at;
        Effects effects = sequencerAnnounces(sequencer_, sequencerInput);
        effects.sends.push_back(quietTimer());
        return effects;
    }

    Effects userTakes(int user, const MulticastMessage& message, const OrderInput& input) {
        Effects effects = userReceives(users_[static_cast<std::size_t>(user) - 1], message,
                                       UserInput{user, input.stamp, input.at, setup_.recover});
        for (Outgoing& out : effects.sends) {
            const std::uint64_t seq = out.message.seq;
            // A request travels keyed by the line of the message it asks for.
            out.message.line =
                seq >= 1 && seq <= sequencer_.kept.size() ? sequencer_.kept[seq - 1].line : seq;
            if (out.kind == Outgoing::Kind::Timer) {
                out.message = MulticastMessage{seq, "", ""};
                out.message.kind = CopyKind::ResendTimeout;
            }
        }
        return effects;
    }

    OrderSetup setup_;
    SequencerState sequencer_;
    std::vector<UserState> users_;
    // The lines that will be sent: the scenario's, less those known never to be.
    std::uint64_t expected_ = 0;
};

}  // namespace

std::unique_ptr<Order> makeSequencerOrder(const OrderSetup& setup) {
    return std::make_unique<SequencerOrder>(setup);
}

}  // namespace qvaro
