// The sequencer's order: Main hands its messages over at once, a user sends
// its own over an uplink; the sequencer numbers them as they reach it and every
// user displays the numbers in sequence, asking again for missing ones when the
// run recovers losses. With a standby, the sequencer also feeds the standby
// every copy and heartbeat; when the standby hears nothing for too long it
// takes over the numbering, carefully (after a flush of what the users hold)
// or carelessly (from the last number it saw).

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/story/down_lines.h"
#include "core/story/network.h"
#include "core/story/orders/order_makers.h"
#include "core/story/sender.h"
#include "core/story/sequencer.h"
#include "core/story/standby.h"
#include "core/story/standby_lines.h"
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
          expected_(setup.messages) {
        if (setup.standby) {
            const auto processes = static_cast<std::size_t>(setup.users) + 1;
            shown_.resize(processes - 1);
            knowsStandby_.assign(processes, false);
            sentToOld_.resize(processes);
            told_.resize(processes);
            asked_.resize(processes - 1);
        }
    }

    Effects begin(const OrderInput&) override {
        Effects effects;
        if (!setup_.standby) return effects;
        // The sequencer's heartbeat runs from the start, and the standby starts listening.
        effects.sends.push_back(Outgoing{Outgoing::Kind::Beat, 0, MulticastMessage{}});
        effects.sends.push_back(silenceTimer(bound()));
        return effects;
    }

    Effects send(const MessagesQueue& entry, std::uint64_t line, const OrderInput& input) override {
        const SendInput sendInput{line, input.stamp, input.at, input.text};
        if (setup_.standby) lines_[line] = SentLine{entry.incomingMessage, entry.sender};
        if (entry.sender == 0) {
            Effects effects;
            effects.lines.push_back(mainHandsOver(entry.incomingMessage, sendInput));
            if (setup_.standby && knowsStandby_[0]) {
                append(effects, standbyTakes(entry.incomingMessage, line, 0, input));
                return effects;
            }
            if (setup_.standby) sentToOld_[0].push_back(line);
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
        Outgoing uplink{Outgoing::Kind::Uplink, entry.sender, message};
        if (setup_.standby) {
            const auto sender = static_cast<std::size_t>(entry.sender);
            uplink.toStandby = knowsStandby_[sender];
            if (!uplink.toStandby) sentToOld_[sender].push_back(line);
        }
        effects.sends.push_back(std::move(uplink));
        return effects;
    }

    Effects arrive(const Outgoing& parcel, const OrderInput& input) override {
        if (parcel.toStandby) return standbyArrives(parcel, input);
        switch (parcel.kind) {
            case Outgoing::Kind::Uplink:
                return take(IncomingMessage{parcel.message.message, parcel.message.messageType},
                            parcel.message.line, parcel.user, input);
            case Outgoing::Kind::Feed:
            case Outgoing::Kind::Silence:
            case Outgoing::Kind::Ask:
            case Outgoing::Kind::Report:
            case Outgoing::Kind::SentOn:
            case Outgoing::Kind::Void:
            case Outgoing::Kind::Told:
            case Outgoing::Kind::Gathered:
                return takeover(parcel, input);
            case Outgoing::Kind::Request: {
                SequencerInput sequencerInput;
                sequencerInput.users = setup_.users;
                sequencerInput.stamp = input.stamp;
                sequencerInput.at = input.at;
                sequencerInput.text = input.text;
                return sequencerAnswers(sequencer_, parcel.user, parcel.message.seq,
                                        parcel.message.attempt, sequencerInput);
            }
            case Outgoing::Kind::Copy:
            case Outgoing::Kind::Announcement:
            case Outgoing::Kind::Timer:
                return userTakes(parcel.user, parcel.message, input);
            case Outgoing::Kind::Quiet:
                return quiet(parcel.message.seq, input);
            case Outgoing::Kind::Beat: {
                // The heartbeat tells the standby the last number given.
                MulticastMessage beat{sequencer_.seq, "", ""};
                beat.kind = CopyKind::LastSeq;
                Effects effects;
                effects.sends.push_back(Outgoing{Outgoing::Kind::Feed, 0, beat});
                effects.sends.push_back(Outgoing{Outgoing::Kind::Beat, 0, MulticastMessage{}});
                return effects;
            }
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
        // Users that never ask again learn nothing from the last number.
        if (!setup_.recover || (isDown(SequencerProcess) && !numbering_)) return true;
        const std::uint64_t last = numberer().seq;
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
        if (numbering_) {
            if (!setup_.recover || next_.seq == 0 || next_.seq != expected_) return {};
            return asStandby(sequencerAnnounces(next_, sequencerInput(input)));
        }
        if (!setup_.recover || isDown(SequencerProcess) || sequencer_.seq == 0 ||
            sequencer_.seq != expected_)
            return {};
        return sequencerAnnounces(sequencer_, sequencerInput(input));
    }

    Effects end(const OrderInput& input) override {
        // Every number given is due; a reply that was never sent got none.
        MulticastMessage question{numberer().seq, "", ""};
        question.kind = CopyKind::StuckCheck;
        Effects effects;
        for (int user = 1; user <= setup_.users; ++user) {
            if (isDown(user)) continue;
            append(effects,
                   userReceives(users_[static_cast<std::size_t>(user) - 1], question,
                                UserInput{user, input.stamp, input.at, false, input.text}));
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
        sequencerInput.text = input.text;
        sequencerInput.line = line;
        sequencerInput.sender = sender;
        sequencerInput.announceAt = setup_.recover ? expected_ : 0;
        Effects effects = sequencerTakes(sequencer_, message, sequencerInput);
        if (setup_.recover) effects.sends.push_back(quietTimer());
        return fed(std::move(effects));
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
        Effects effects = sequencerAnnounces(sequencer_, sequencerInput(input));
        effects.sends.push_back(quietTimer());
        return effects;
    }

    Effects userTakes(int user, const MulticastMessage& message, const OrderInput& input) {
        Effects effects =
            userReceives(users_[static_cast<std::size_t>(user) - 1], message,
                         UserInput{user, input.stamp, input.at, setup_.recover, input.text});
        const bool toStandby = setup_.standby && knowsStandby_[static_cast<std::size_t>(user)];
        const SequencerState& asked = toStandby && numbering_ ? next_ : sequencer_;
        for (Outgoing& out : effects.sends) {
            const std::uint64_t seq = out.message.seq;
            // A request travels keyed by the line of the message it asks for.
            out.message.line = seq >= 1 && seq <= asked.kept.size() && asked.kept[seq - 1].line != 0
                                   ? asked.kept[seq - 1].line
                                   : seq;
            if (out.kind == Outgoing::Kind::Request) out.toStandby = toStandby;
            if (out.kind == Outgoing::Kind::Timer) {
                out.message = MulticastMessage{seq, "", ""};
                out.message.kind = CopyKind::ResendTimeout;
            }
        }
        if (setup_.standby) keepShown(user, effects);
        return effects;
    }

    // ---- The standby ----

    struct SentLine {
        IncomingMessage message;
        int sender = 0;
    };

    // The standby's silence bound: a heartbeat interval and the longest copy.
    std::int64_t bound() const { return silenceBound(setup_.resendAfter, longestCopy()); }

    Outgoing silenceTimer(std::int64_t wait) const {
        Outgoing timer{Outgoing::Kind::Silence, 0, MulticastMessage{}};
        timer.wait = wait;
        return timer;
    }

    SequencerInput sequencerInput(const OrderInput& input) const {
        SequencerInput in;
        in.users = setup_.users;
        in.stamp = input.stamp;
        in.at = input.at;
        in.text = input.text;
        return in;
    }

    // Who numbers now: the sequencer, or the standby once it has taken over.
    const SequencerState& numberer() const { return numbering_ ? next_ : sequencer_; }

    // The old sequencer's effects, with what the standby hears of them: one
    // copy of each message it numbers.
    Effects fed(Effects effects) const {
        if (!setup_.standby) return effects;
        std::vector<Outgoing> feeds;
        for (const Outgoing& out : effects.sends) {
            if (out.kind != Outgoing::Kind::Copy || out.user != 1) continue;
            feeds.push_back(Outgoing{Outgoing::Kind::Feed, 0, out.message});
        }
        for (Outgoing& feed : feeds) effects.sends.push_back(std::move(feed));
        return effects;
    }

    // The standby's effects as the new sequencer: in its section, and what it
    // sends known to come from it.
    static Effects asStandby(Effects effects) {
        for (BoardLine& line : effects.lines) asStandbys(line);
        for (Outgoing& out : effects.sends) out.toStandby = true;
        return effects;
    }

    // What a user displays, kept for the standby's flush: the screen outlives a crash.
    void keepShown(int user, const Effects& effects) {
        auto& shown = shown_[static_cast<std::size_t>(user) - 1];
        for (const BoardLine& line : effects.lines) {
            const RunEvent& e = line.event;
            if (e.kind != EventKind::Displayed && e.kind != EventKind::DisplayedFromBuffer)
                continue;
            MulticastMessage message{e.seq, e.word, e.type};
            message.line = e.line;
            shown[e.seq] = std::move(message);
        }
    }

    // What reaches the standby, or comes from it as the new sequencer.
    Effects standbyArrives(const Outgoing& parcel, const OrderInput& input) {
        switch (parcel.kind) {
            case Outgoing::Kind::Uplink: {
                const IncomingMessage message{parcel.message.message, parcel.message.messageType};
                return standbyTakes(message, parcel.message.line, parcel.user, input);
            }
            case Outgoing::Kind::Request: {
                const std::uint64_t seq = parcel.message.seq;
                if (!numbering_ || seq == 0 || seq > next_.kept.size() ||
                    next_.kept[seq - 1].seq == 0)
                    return {};
                return asStandby(sequencerAnswers(next_, parcel.user, seq, parcel.message.attempt,
                                                  sequencerInput(input)));
            }
            case Outgoing::Kind::Quiet: {
                if (parcel.message.seq != next_.seq) return {};
                Effects effects = asStandby(sequencerAnnounces(next_, sequencerInput(input)));
                effects.sends.push_back(standbyQuiet());
                return effects;
            }
            default:
                // A copy or an announcement of the new sequencer: its user learns of it.
                if (parcel.user >= 1) knowsStandby_[static_cast<std::size_t>(parcel.user)] = true;
                return userTakes(parcel.user, parcel.message, input);
        }
    }

    Outgoing standbyQuiet() const {
        Outgoing timer{Outgoing::Kind::Quiet, 0, MulticastMessage{next_.seq, "", ""}};
        timer.toStandby = true;
        return timer;
    }

    // The standby numbers a message as the new sequencer; before its numbering
    // starts, it keeps the message for then.
    Effects standbyTakes(const IncomingMessage& message, std::uint64_t line, int sender,
                         const OrderInput& input) {
        if (!numbering_) {
            waiting_.push_back({line, SentLine{message, sender}});
            return {};
        }
        SequencerInput in = sequencerInput(input);
        in.line = line;
        in.sender = sender;
        in.announceAt = setup_.recover ? expected_ : 0;
        Effects effects = asStandby(sequencerTakes(next_, message, in));
        if (setup_.recover) effects.sends.push_back(standbyQuiet());
        return effects;
    }

    Effects takeover(const Outgoing& parcel, const OrderInput& input) {
        const TakeoverInput at{input.stamp, input.at};
        Effects effects;
        switch (parcel.kind) {
            case Outgoing::Kind::Feed:
                if (parcel.message.kind == CopyKind::Lost) {
                    // The link tells what the standby cannot see.
                    effects.lines.push_back(standbyLostLine(parcel.message, at));
                } else if (!takenOver_) {
                    standbyHears(heard_, parcel.message, input.at);
                } else if (parcel.message.kind == CopyKind::Message) {
                    effects.lines.push_back(lateCopyLine(parcel.message, at));
                }
                return effects;
            case Outgoing::Kind::Silence: {
                if (takenOver_) return effects;
                const std::int64_t quietUntil = heard_.lastHeard + bound();
                if (quietUntil > input.at) {
                    effects.sends.push_back(silenceTimer(quietUntil - input.at));
                    return effects;
                }
                return startTakeover(at);
            }
            case Outgoing::Kind::Ask:
                return report(parcel.user, parcel.message.seq, at);
            case Outgoing::Kind::Report: {
                const auto user = static_cast<std::size_t>(parcel.user);
                if (gathered_ || user < 1 || !asked_[user - 1]) return effects;
                const FlushReport& got = *asked_[user - 1];
                effects.lines.push_back(
                    reportReceivedLine(parcel.user, got.displayedUpTo, got.held, at));
                reports_.push_back(got);
                return effects;
            }
            case Outgoing::Kind::Gathered:
                return finishFlush(at);
            case Outgoing::Kind::SentOn:
            case Outgoing::Kind::Void:
                knowsStandby_[static_cast<std::size_t>(parcel.user)] = true;
                return userTakes(parcel.user, parcel.message, input);
            case Outgoing::Kind::Told:
                return told(parcel.user, input);
            default:
                return effects;
        }
    }

    Effects startTakeover(const TakeoverInput& at) {
        takenOver_ = true;
        Effects effects;
        const std::uint64_t highest = carelessNextNumber(heard_) - 1;
        effects.lines.push_back(silenceNoticedLine(highest, at));
        if (*setup_.standby == StandbyKind::Careless) {
            const std::uint64_t next = carelessNextNumber(heard_);
            effects.lines.push_back(takeoverStartedLine(StandbyKind::Careless, next, at));
            // It numbers on from what it saw, keeping those copies to answer requests.
            next_.seq = next - 1;
            next_.kept.assign(next_.seq, MulticastMessage{});
            for (const auto& [seq, copy] : heard_.seen) next_.kept[seq - 1] = copy;
            append(effects, startNumbering(nullptr, at));
            return effects;
        }
        const std::uint64_t floor = flushFloor(heard_);
        floor_ = floor;
        effects.lines.push_back(takeoverStartedLine(StandbyKind::Careful, floor, at));
        for (int user = 1; user <= setup_.users; ++user) {
            effects.lines.push_back(reportAskedLine(user, floor, at));
            effects.sends.push_back(
                Outgoing{Outgoing::Kind::Ask, user, MulticastMessage{floor, "", ""}});
        }
        // An ask and its answer each take at most the longest word.
        Outgoing gathered{Outgoing::Kind::Gathered, 0, MulticastMessage{}};
        gathered.wait = 2 * longestWord();
        effects.sends.push_back(gathered);
        return effects;
    }

    // A user answers the standby's ask: the last number it displayed, and every
    // message it displayed or holds from the floor on.
    Effects report(int user, std::uint64_t floor, const TakeoverInput& at) {
        const auto index = static_cast<std::size_t>(user);
        knowsStandby_[index] = true;
        const UserState& state = users_[index - 1];
        FlushReport got;
        got.user = user;
        got.displayedUpTo = state.localSeq;
        for (auto it = shown_[index - 1].lower_bound(floor); it != shown_[index - 1].end(); ++it)
            got.held.push_back(it->second);
        for (const MulticastMessage& held : state.buffer) {
            if (held.seq >= floor && held.kind == CopyKind::Message) got.held.push_back(held);
        }
        Effects effects;
        effects.lines.push_back(reportGivenLine(user, got.displayedUpTo, got.held, at));
        effects.sends.push_back(Outgoing{Outgoing::Kind::Report, user, MulticastMessage{}});
        asked_[index - 1] = std::move(got);
        return effects;
    }

    Effects finishFlush(const TakeoverInput& at) {
        gathered_ = true;
        const FlushPlan plan = planFlush(heard_, reports_);
        // What every user that answered displayed already needs no sending on.
        std::uint64_t shownByAll = reports_.empty() ? 0 : reports_.front().displayedUpTo;
        for (const FlushReport& got : reports_)
            shownByAll = std::min(shownByAll, got.displayedUpTo);
        Effects effects;
        for (const MulticastMessage& copy : plan.resend) {
            if (copy.seq <= shownByAll) continue;
            for (int user = 1; user <= setup_.users; ++user) {
                effects.lines.push_back(sentOnLine(user, copy, at));
                MulticastMessage sent = copy;
                sent.attempt = 0;
                sent.drawn = -1;
                sent.arrivesAt = -1;
                effects.sends.push_back(Outgoing{Outgoing::Kind::SentOn, user, sent});
            }
        }
        for (const std::uint64_t seq : plan.voided) {
            for (int user = 1; user <= setup_.users; ++user) {
                effects.lines.push_back(numberVoidLine(user, seq, at));
                MulticastMessage none{seq, "", ""};
                none.kind = CopyKind::Void;
                effects.sends.push_back(Outgoing{Outgoing::Kind::Void, user, none});
            }
        }
        next_.seq = plan.nextNumber - 1;
        next_.kept.assign(next_.seq, MulticastMessage{});
        std::vector<std::uint64_t> numbered;
        for (const MulticastMessage& copy : plan.resend) {
            next_.kept[copy.seq - 1] = copy;
            numbered.push_back(copy.line);
        }
        for (const std::uint64_t seq : plan.voided) {
            MulticastMessage none{seq, "", ""};
            none.kind = CopyKind::Void;
            next_.kept[seq - 1] = none;
        }
        std::sort(numbered.begin(), numbered.end());
        append(effects, startNumbering(&numbered, at));
        return effects;
    }

    // The standby numbers from now on: it tells every sender (and, carefully,
    // which of its lines are numbered), then takes what reached it meanwhile.
    Effects startNumbering(const std::vector<std::uint64_t>* numbered, const TakeoverInput& at) {
        Effects effects;
        for (int sender = 0; sender <= setup_.users; ++sender) {
            std::optional<std::vector<std::uint64_t>> theirs;
            if (numbered != nullptr) {
                theirs.emplace();
                for (const std::uint64_t line : *numbered) {
                    const auto found = lines_.find(line);
                    if (found != lines_.end() && found->second.sender == sender)
                        theirs->push_back(line);
                }
            }
            effects.lines.push_back(sendersToldLine(sender, theirs ? &*theirs : nullptr, at));
            told_[static_cast<std::size_t>(sender)] = std::move(theirs);
            effects.sends.push_back(Outgoing{Outgoing::Kind::Told, sender, MulticastMessage{}});
        }
        effects.lines.push_back(newNumberingLine(next_.seq + 1, at));
        numbering_ = true;
        // As the sequencer did, it tells the last number when all is quiet, so
        // that a user that restarts learns of it and asks for what it lacks.
        if (setup_.recover) effects.sends.push_back(standbyQuiet());
        const OrderInput input{at.stamp, at.at};
        std::vector<std::pair<std::uint64_t, SentLine>> waiting;
        waiting.swap(waiting_);
        for (const auto& [line, sent] : waiting)
            append(effects, standbyTakes(sent.message, line, sent.sender, input));
        return effects;
    }

    // A sender learns of the new sequencer; carefully told, it sends again
    // every line it gave the old one that was not numbered.
    Effects told(int sender, const OrderInput& input) {
        const auto index = static_cast<std::size_t>(sender);
        knowsStandby_[index] = true;
        std::vector<std::uint64_t> again;
        if (told_[index]) {
            const std::set<std::uint64_t> numbered(told_[index]->begin(), told_[index]->end());
            for (const std::uint64_t line : sentToOld_[index]) {
                if (numbered.count(line) == 0 &&
                    std::find(again.begin(), again.end(), line) == again.end())
                    again.push_back(line);
            }
        }
        sentToOld_[index].clear();
        Effects effects;
        effects.lines.push_back(
            toldReceivedLine(sender, again, TakeoverInput{input.stamp, input.at}));
        for (const std::uint64_t line : again) {
            const SentLine& sent = lines_.at(line);
            const SendInput sendInput{line, input.stamp, input.at, input.text};
            if (sender == 0) {
                effects.lines.push_back(mainHandsOver(sent.message, sendInput));
                append(effects, standbyTakes(sent.message, line, 0, input));
                continue;
            }
            effects.lines.push_back(userSends(sender, sent.message, sendInput));
            MulticastMessage message{0, sent.message.message, sent.message.messageType};
            message.line = line;
            Outgoing uplink{Outgoing::Kind::Uplink, sender, message};
            uplink.toStandby = true;
            effects.sends.push_back(std::move(uplink));
        }
        return effects;
    }

    OrderSetup setup_;
    SequencerState sequencer_;
    std::vector<UserState> users_;
    // The lines that will be sent: the scenario's, less those known never to be.
    std::uint64_t expected_ = 0;

    // With a standby. What each user displayed, by number ([u - 1]).
    std::vector<std::map<std::uint64_t, MulticastMessage>> shown_;
    // By sender (0 Main, u User u): whether it knows the standby numbers now,
    // the lines it gave the old sequencer, and what the standby told it was
    // numbered (none from a careless standby, which tells no lines).
    std::vector<bool> knowsStandby_;
    std::vector<std::vector<std::uint64_t>> sentToOld_;
    std::vector<std::optional<std::vector<std::uint64_t>>> told_;
    std::map<std::uint64_t, SentLine> lines_;  // every line sent, by line
    StandbyState heard_;
    bool takenOver_ = false;
    std::uint64_t floor_ = 1;
    std::vector<std::optional<FlushReport>> asked_;  // each user's answer, as it gave it
    std::vector<FlushReport> reports_;               // the answers that reached the standby
    bool gathered_ = false;
    bool numbering_ = false;
    SequencerState next_;  // the standby's numbering
    // What reached the standby before its numbering started.
    std::vector<std::pair<std::uint64_t, SentLine>> waiting_;
};

}  // namespace

std::unique_ptr<Order> makeSequencerOrder(const OrderSetup& setup) {
    return std::make_unique<SequencerOrder>(setup);
}

}  // namespace qvaro
