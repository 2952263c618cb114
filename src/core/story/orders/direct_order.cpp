/*
 * Sends each message straight from its sender to the other users and lets a HoldBackRule decide
 * when a user displays a copy. send() records the line's sender and tells the rule, and arrive()
 * looks that sender up by line, so a line has to be sent before its copies arrive. A copy that is
 * not ready waits in its user's held-back list until a later display by that user lets it go.
 * end() reports what is still waiting.
 */
#include "core/story/orders/direct_order.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "core/text/format.h"

namespace qvaro {

namespace {

// A copy one user holds back, with its sender, so that the rule can be asked about it again.
struct Held {
    std::uint64_t line = 0;
    int sender = 0;
    std::string type;
    std::string word;
};

class DirectOrder final : public Order {
public:
    DirectOrder(const OrderSetup& setup, std::unique_ptr<HoldBackRule> rule,
                std::string_view unused)
        : Order(setup.users),
          setup_(setup),
          rule_(std::move(rule)),
          unused_(unused),
          held_(static_cast<std::size_t>(setup.users)),
          senders_(setup.messages + 1, 0) {}

    Effects begin(const OrderInput& input) override {
        Effects effects;
        RunEvent event{SequencerTask, EventKind::SequencerUnused, 0, 0, 0, {}, {}, input.at, {}};
        effects.lines.push_back(
            BoardLine{SequencerSection, LineKind::Info, "NOT USED, " + unused_, std::move(event)});
        return effects;
    }

    Effects send(const MessagesQueue& entry, std::uint64_t line, const OrderInput& input) override {
        Effects effects;
        const int sender = entry.sender;
        if (line < senders_.size()) senders_[line] = sender;
        // The rule has to see the line before the loop asks for carried(): the causal rule gives
        // no clock for a line it has not stamped.
        rule_->sent(line, sender);
        const std::string& type = entry.incomingMessage.messageType;
        const std::string& word = entry.incomingMessage.message;
        // The number stays 0 because no sequencer gives one; a copy is known by its line.
        MulticastMessage copy{0, word, type};
        copy.line = line;
        const auto users = static_cast<std::size_t>(setup_.users);
        effects.sends.reserve(users);
        // Main's message makes one line per user, a user's one per other user plus its own
        // display: with 3 users, 3 lines either way.
        effects.lines.reserve(users);
        for (int user = 1; user <= setup_.users; ++user) {
            if (user == sender) continue;
            effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
            // Without input.text the formatting is skipped, but the event still carries the line,
            // type and word.
            add(effects, senderSection(sender), LineKind::Success,
                input.text ? formatText("SENT MESSAGE TO USER %d, %s, Message %d",
                                        {user, input.stamp, line}) +
                                 rule_->carried(line) + formatText(", Type %s, %s", {type, word})
                           : std::string(),
                senderTask(sender), EventKind::CopySent, user, copy, input);
        }
        // rule_->displayed() is not called here, because the causal rule already raised the
        // sender's own count in sent(). Counted twice, the sender's second message would be
        // stamped 3 while the others wait for 2.
        if (sender != 0) {
            add(effects, senderSection(sender), LineKind::Success,
                input.text ? formatText("DISPLAYED OWN MESSAGE, %s, Message %d, Type %s, %s",
                                        {input.stamp, line, type, word})
                           : std::string(),
                senderTask(sender), EventKind::DisplayedOwn, sender, copy, input);
            ++effects.displayed;
        }
        return effects;
    }

    Effects arrive(const Outgoing& parcel, const OrderInput& input) override {
        Effects effects;
        // Besides passing over other kinds of parcel, this keeps user - 1 a valid index into
        // held_.
        if (parcel.kind != Outgoing::Kind::Copy || parcel.user < 1 || parcel.user > setup_.users)
            return effects;
        const int user = parcel.user;
        const MulticastMessage& copy = parcel.message;
        const Held arrival{copy.line, senderOf(copy.line), copy.messageType, copy.message};
        if (!rule_->ready(user, arrival.line, arrival.sender)) {
            userLine(effects, user, "RECEIVED AND HELD BACK", EventKind::HeldBack, arrival, input);
            // Holding a copy back changes nothing the rule counts, so there is nothing to drain
            // before returning.
            held_[static_cast<std::size_t>(user) - 1].push_back(arrival);
            return effects;
        }
        display(effects, user, arrival, "RECEIVED AND DISPLAYED", EventKind::Displayed, input);
        drain(effects, user, input);
        return effects;
    }

    Effects end(const OrderInput& input) override {
        Effects effects;
        for (int user = 1; user <= setup_.users; ++user) {
            const std::vector<Held>& held = held_[static_cast<std::size_t>(user) - 1];
            if (held.empty() || isDown(user)) continue;
            std::vector<std::uint64_t> lines;
            for (const Held& h : held) lines.push_back(h.line);
            effects.lines.push_back(stuckLine(user, lines, input.at));
        }
        return effects;
    }

    // What the rule counts (each sender's messages displayed, a user's own
    // sends, its clock) is kept as if on disk; what the user held back is lost.
    void forget(int process) override {
        // Only users have a held-back list, so process 0 going down clears nothing.
        if (process < 1 || process > setup_.users) return;
        held_[static_cast<std::size_t>(process) - 1].clear();
    }

private:
    // A line beyond the table counts as Main's.
    int senderOf(std::uint64_t line) const { return line < senders_.size() ? senders_[line] : 0; }

    static void add(Effects& effects, int section, LineKind look, std::string text, TaskIndex task,
                    EventKind kind, int user, const MulticastMessage& copy,
                    const OrderInput& input) {
        RunEvent event{task,         kind,     user, copy.line, 0, copy.messageType,
                       copy.message, input.at, {}};
        event.line = copy.line;
        effects.lines.push_back(BoardLine{section, look, std::move(text), std::move(event)});
    }

    void userLine(Effects& effects, int user, std::string_view what, EventKind kind,
                  const Held& held, const OrderInput& input) const {
        MulticastMessage copy{0, held.word, held.type};
        copy.line = held.line;
        add(effects, senderSection(user),
            kind == EventKind::HeldBack ? LineKind::Info : LineKind::Success,
            input.text ? std::string(what) +
                             formatText(", %s, Message %d from %s",
                                        {input.stamp, held.line, senderName(held.sender)}) +
                             rule_->carried(held.line) +
                             formatText(", Type %s, %s", {held.type, held.word})
                       : std::string(),
            userTask(user), kind, user, copy, input);
    }

    // Copies shown on arrival and copies from the buffer both pass through here, which keeps the
    // rule's counts in step with the board.
    void display(Effects& effects, int user, const Held& held, std::string_view what,
                 EventKind kind, const OrderInput& input) {
        userLine(effects, user, what, kind, held, input);
        rule_->displayed(user, held.line, held.sender);
        ++effects.displayed;
    }

    // Displays held-back copies while the rule lets one go, the longest held first.
    void drain(Effects& effects, int user, const OrderInput& input) {
        std::vector<Held>& held = held_[static_cast<std::size_t>(user) - 1];
        for (std::size_t i = 0; i < held.size();) {
            if (!rule_->ready(user, held[i].line, held[i].sender)) {
                ++i;
                continue;
            }
            // Moved out before erase(), which shifts the later entries down, so that display()
            // still has the right copy.
            const Held next = std::move(held[i]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            display(effects, user, next, "DISPLAY FROM BUFFER", EventKind::DisplayedFromBuffer,
                    input);
            // This display may have freed a copy passed over earlier, so the scan starts again.
            // Under the fifo rule, a user that has displayed number 1 and holds 3, 2 skips 3,
            // displays 2, then finds 3 ready. The loop ends after a pass that frees nothing.
            i = 0;
        }
    }

    OrderSetup setup_;
    std::unique_ptr<HoldBackRule> rule_;
    // An owned copy, since the string_view it is built from does not keep its text alive.
    std::string unused_;
    std::vector<std::vector<Held>> held_;  // by user - 1, in the order of arrival
    std::vector<int> senders_;             // by line
};

}  // namespace

BoardLine stuckLine(int user, const std::vector<std::uint64_t>& held, std::int64_t at) {
    std::string list;
    for (const std::uint64_t line : held)
        list += (list.empty() ? "Message " : ", ") + std::to_string(line);
    // An empty list puts 0 in the event, as front() on an empty vector is undefined.
    RunEvent event{
        userTask(user), EventKind::Stuck, user, held.empty() ? 0 : held.front(), 0, {}, {}, at, {}};
    return BoardLine{senderSection(user), LineKind::Error, "STUCK, held back: " + list,
                     std::move(event)};
}

std::unique_ptr<Order> makeDirectOrder(const OrderSetup& setup, std::unique_ptr<HoldBackRule> rule,
                                       std::string_view unused) {
    return std::make_unique<DirectOrder>(setup, std::move(rule), unused);
}

}  // namespace qvaro
