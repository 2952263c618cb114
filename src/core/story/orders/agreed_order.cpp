// Agreement without a sequencer: the sender sends its message to every user;
// each user holds it back and answers with a proposed priority, a pair (number,
// proposing user) whose number is one more than the largest it has proposed or
// seen agreed; the sender takes the largest proposal and announces it as final.
// Every user keeps what it holds ordered by priority (its own proposal until the
// final one arrives) and displays the head while the head is final. Main
// coordinates its own messages without proposing; a user's own copy and its own
// proposal take no time.

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/story/orders/direct_order.h"
#include "core/story/orders/order_makers.h"
#include "core/story/priority.h"
#include "core/story/wait_words.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

struct Held {
    std::uint64_t line = 0;
    Priority priority;
    bool final = false;
    std::string type;
    std::string word;
};

struct Member {
    std::uint64_t largest = 0;  // the largest number proposed or seen agreed
    std::vector<Held> held;     // by priority
};

// What a message's sender gathers.
struct Ballot {
    int sender = 0;
    int proposals = 0;
    Priority best;
    std::string type;
    std::string word;
    std::uint32_t proposers = 0;  // a bit per user whose proposal is in (1 << user)
    bool forgotten = false;       // its sender crashed before announcing the final priority
};

class AgreedOrder final : public Order {
public:
    explicit AgreedOrder(const OrderSetup& setup)
        : Order(setup.users),
          setup_(setup),
          members_(static_cast<std::size_t>(setup.users)),
          ballots_(setup.messages + 1) {}

    Effects begin(const OrderInput& input) override {
        Effects effects;
        RunEvent event{SequencerTask, EventKind::SequencerUnused, 0, 0, 0, {}, {}, input.at, {}};
        effects.lines.push_back(BoardLine{
            SequencerSection, LineKind::Info,
            "NOT USED, Order agreed: the users agree on every message's place by proposals",
            std::move(event)});
        return effects;
    }

    Effects send(const MessagesQueue& entry, std::uint64_t line, const OrderInput& input) override {
        Effects effects;
        if (line >= ballots_.size()) return effects;
        const int sender = entry.sender;
        Ballot& ballot = ballots_[line];
        ballot =
            Ballot{sender, 0, {}, entry.incomingMessage.messageType, entry.incomingMessage.message};
        MulticastMessage copy{0, ballot.word, ballot.type};
        copy.line = line;
        const auto users = static_cast<std::size_t>(setup_.users);
        effects.sends.reserve(users);
        effects.lines.reserve(users);
        for (int user = 1; user <= setup_.users; ++user) {
            if (user == sender) continue;
            effects.sends.push_back(Outgoing{Outgoing::Kind::Copy, user, copy});
            add(effects, sender, LineKind::Success,
                input.text ? formatText("SENT MESSAGE TO USER %d, %s, Message %d, Type %s, %s",
                                        {user, input.stamp, line, ballot.type, ballot.word})
                           : std::string(),
                EventKind::CopySent, user, line, input, true);
        }
        if (sender != 0) {
            // The sender holds its own copy and counts its own proposal at once.
            const Priority own = propose(sender, line, ballot.type, ballot.word);
            add(effects, sender, LineKind::Info,
                input.text
                    ? formatText("HELD OWN MESSAGE BACK, PROPOSED %s, %s, Message %d, Type "
                                 "%s, %s",
                                 {priorityText(own), input.stamp, line, ballot.type, ballot.word})
                    : std::string(),
                EventKind::HeldBack, sender, line, input, true, own);
            tally(effects, line, own, input);
        }
        return effects;
    }

    Effects arrive(const Outgoing& parcel, const OrderInput& input) override {
        Effects effects;
        const std::uint64_t line = parcel.message.line;
        if (line == 0 || line >= ballots_.size()) return effects;
        const Ballot& ballot = ballots_[line];
        switch (parcel.kind) {
            case Outgoing::Kind::Copy: {
                const int user = parcel.user;
                const Priority proposal = propose(user, line, ballot.type, ballot.word);
                add(effects, user, LineKind::Info,
                    input.text
                        ? formatText(
                              "RECEIVED MESSAGE AND PROPOSED %s, %s, Message %d, Type "
                              "%s, %s",
                              {priorityText(proposal), input.stamp, line, ballot.type, ballot.word})
                        : std::string(),
                    EventKind::HeldBack, user, line, input, true, proposal);
                add(effects, user, LineKind::Success,
                    input.text ? formatText("SENT PROPOSAL %s TO %s, %s, Message %d",
                                            {priorityText(proposal), senderWord(ballot.sender),
                                             input.stamp, line})
                               : std::string(),
                    EventKind::ProposalSent, ballot.sender, line, input, false, proposal);
                MulticastMessage message;
                message.line = line;
                effects.sends.push_back(
                    Outgoing{Outgoing::Kind::Proposal, user, std::move(message), proposal});
                return effects;
            }
            case Outgoing::Kind::Proposal: {
                const Priority& proposal = parcel.priority;
                add(effects, ballot.sender, LineKind::Info,
                    input.text
                        ? formatText("RECEIVED PROPOSAL %s FROM USER %d, %s, Message %d",
                                     {priorityText(proposal), parcel.user, input.stamp, line}) +
                              (ballot.forgotten ? ", forgotten in the crash" : "")
                        : std::string(),
                    EventKind::ProposalReceived, parcel.user, line, input, false, proposal);
                // A sender that crashed lost the proposals it had gathered.
                if (!ballot.forgotten) tally(effects, line, proposal, input);
                return effects;
            }
            case Outgoing::Kind::Final: {
                settle(effects, parcel.user, line, parcel.priority, "RECEIVED FINAL", input);
                return effects;
            }
            default:
                return effects;
        }
    }

    Effects end(const OrderInput& input) override {
        Effects effects;
        for (int user = 1; user <= setup_.users; ++user) {
            const Member& member = members_[static_cast<std::size_t>(user) - 1];
            if (member.held.empty() || isDown(user)) continue;
            std::vector<std::uint64_t> lines;
            for (const Held& h : member.held) lines.push_back(h.line);
            BoardLine stuck = stuckLine(user, lines, input.at);
            waitingFor(user, member.held.front(), stuck.event);
            if (stuck.event.cause != WaitCause::None) {
                stuck.text += "; waiting for ";
                stuck.text += waitWords(stuck.event.cause, stuck.event.whose, stuck.event.seq, user,
                                        "Message");
            }
            effects.lines.push_back(std::move(stuck));
        }
        return effects;
    }

    // A user keeps, as if on disk, the largest number it proposed or saw agreed
    // and what it holds with their priorities; a sender forgets the proposals it
    // was gathering, so its message never gets a final priority.
    void forget(int process) override {
        if (process < 1 || process > setup_.users) return;
        crashed_ = true;
        for (Ballot& ballot : ballots_) {
            if (ballot.sender == process && ballot.proposals < setup_.users)
                ballot.forgotten = true;
        }
    }

    bool keepsHeldBack() const override { return true; }

private:
    // Why the first message a user holds never becomes final, when a crash is
    // the cause: its Stuck event's cause and whose part it lacks.
    void waitingFor(int user, const Held& head, RunEvent& stuck) const {
        if (!crashed_ || head.final || head.line >= ballots_.size()) return;
        const Ballot& ballot = ballots_[head.line];
        if (ballot.forgotten) {
            stuck.cause = WaitCause::FinalForgotten;
            stuck.whose = ballot.sender;
            return;
        }
        if (ballot.proposals >= setup_.users) {
            stuck.cause = WaitCause::FinalWhileDown;
            stuck.whose = user;
            return;
        }
        for (int other = 1; other <= setup_.users; ++other) {
            if ((ballot.proposers >> other & 1U) != 0) continue;
            stuck.cause = isDown(other) ? WaitCause::ProposalDown : WaitCause::ProposalMissed;
            stuck.whose = other;
            return;
        }
    }

    void add(Effects& effects, int who, LineKind look, std::string text, EventKind kind, int user,
             std::uint64_t line, const OrderInput& input, bool withMessage,
             const Priority& priority = {}) const {
        const Ballot& ballot = ballots_[line];
        RunEvent event{senderTask(who),
                       kind,
                       user,
                       line,
                       0,
                       withMessage ? ballot.type : std::string(),
                       withMessage ? ballot.word : std::string(),
                       input.at,
                       {}};
        event.line = line;
        event.priority = priority;
        effects.lines.push_back(
            BoardLine{senderSection(who), look, std::move(text), std::move(event)});
    }

    Member& member(int user) { return members_[static_cast<std::size_t>(user) - 1]; }

    // The held message of `line` moved to its place by its priority, which has just
    // changed: the buffer stays sorted without sorting it whole at each final.
    static void placeHeld(Member& m, std::uint64_t line) {
        const auto at = std::find_if(m.held.begin(), m.held.end(),
                                     [line](const Held& h) { return h.line == line; });
        if (at == m.held.end()) return;
        Held moved = std::move(*at);
        m.held.erase(at);
        const auto place =
            std::upper_bound(m.held.begin(), m.held.end(), moved.priority,
                             [](const Priority& p, const Held& h) { return p < h.priority; });
        m.held.insert(place, std::move(moved));
    }

    Priority propose(int user, std::uint64_t line, const std::string& type,
                     const std::string& word) {
        Member& m = member(user);
        // Larger than every priority the user holds: its place is the end.
        const Priority proposal{++m.largest, user};
        m.held.push_back(Held{line, proposal, false, type, word});
        return proposal;
    }

    // Counts one proposal; once every user's is in, announces the largest.
    void tally(Effects& effects, std::uint64_t line, const Priority& proposal,
               const OrderInput& input) {
        Ballot& ballot = ballots_[line];
        ++ballot.proposals;
        ballot.proposers |= 1U << proposal.user;
        if (ballot.best < proposal) ballot.best = proposal;
        if (ballot.proposals < setup_.users) return;
        for (int user = 1; user <= setup_.users; ++user) {
            if (user == ballot.sender) continue;
            add(effects, ballot.sender, LineKind::Success,
                input.text ? formatText("SENT FINAL %s TO USER %d, %s, Message %d",
                                        {priorityText(ballot.best), user, input.stamp, line})
                           : std::string(),
                EventKind::FinalSent, user, line, input, false, ballot.best);
            MulticastMessage message;
            message.line = line;
            effects.sends.push_back(
                Outgoing{Outgoing::Kind::Final, user, std::move(message), ballot.best});
        }
        if (ballot.sender != 0) settle(effects, ballot.sender, line, ballot.best, "AGREED", input);
    }

    // The user learns the final priority of `line` and displays what it can.
    void settle(Effects& effects, int user, std::uint64_t line, const Priority& agreed,
                std::string_view what, const OrderInput& input) {
        Member& m = member(user);
        m.largest = std::max(m.largest, agreed.number);
        for (Held& h : m.held) {
            if (h.line != line) continue;
            h.priority = agreed;
            h.final = true;
        }
        placeHeld(m, line);
        add(effects, user, LineKind::Info,
            input.text ? std::string(what) + formatText(" %s, %s, Message %d",
                                                        {priorityText(agreed), input.stamp, line})
                       : std::string(),
            EventKind::FinalReceived, user, line, input, false, agreed);
        std::size_t shown = 0;
        while (shown < m.held.size() && m.held[shown].final) {
            const Held& h = m.held[shown];
            add(effects, user, LineKind::Success,
                input.text
                    ? formatText("DISPLAY FROM BUFFER, %s, Message %d, Priority %s, Type %s, "
                                 "%s",
                                 {input.stamp, h.line, priorityText(h.priority), h.type, h.word})
                    : std::string(),
                EventKind::DisplayedFromBuffer, user, h.line, input, true, h.priority);
            ++effects.displayed;
            ++shown;
        }
        m.held.erase(m.held.begin(), m.held.begin() + static_cast<std::ptrdiff_t>(shown));
    }

    OrderSetup setup_;
    std::vector<Member> members_;  // by user - 1
    std::vector<Ballot> ballots_;  // by line
    bool crashed_ = false;         // a user has crashed
};

}  // namespace

std::unique_ptr<Order> makeAgreedOrder(const OrderSetup& setup) {
    return std::make_unique<AgreedOrder>(setup);
}

}  // namespace qvaro
