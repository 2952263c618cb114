/*
 * Replays a scenario as an event simulation of its own, so that the outcome can be set against the
 * record of a run. controlDelays reads from the record how long each control message travelled.
 * tellAgain hands those delays to a Teller, which takes planned steps from a time-ordered set,
 * lets them plan later ones and at the end judges the displays. taleOfRecord brings the record
 * into the same form, and differences lists where two tales part. First copies and uplinks take
 * their delays from the scenario, so record, scenario and setup must belong together.
 */
#include "second_teller.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

#include "core/record/verdict.h"

namespace qvaro::second {

namespace {

constexpr std::int64_t Second = 1'000'000'000;

// The part of a delay its type fixes.
std::int64_t typeDelay(const std::string& type) {
    if (type == "text") return 1 * Second;
    if (type == "image") return 5 * Second;
    if (type == "video") return 10 * Second;
    // An unknown type has no delay of its own: its copies arrive at the instant they are sent,
    // plus what the scenario adds.
    return 0;
}

// What happens at one instant, in the order it is taken there: the lesson's crash
// and restart lines in the file's order, then its messages due (scenario lines
// and replies alike) by line, then what arrives and the timeouts in the README's
// order.
enum class What : std::uint8_t {
    // The order of the enumerators is the tie-break at one instant, so moving one changes results.
    // A crash and a copy both due at 5 s are taken as Line, then Copy, and the copy finds its user
    // already down.
    Line,
    Uplink,
    Request,
    Copy,
    Announcement,
    Timer,
    Proposal,
    Final,
    Quiet
};

// One planned happening. It carries only what is needed to find the rest later: a Proposal or
// Final step names its line, and its priority is looked up in proposals_ or finals_ when the step
// is taken.
struct Step {
    std::int64_t at = 0;
    What what = What::Line;
    // A line's place among the lesson's (its crash and restart lines first, then
    // its messages); a number under the sequencer (of a copy, an
    // announcement, a request, a timer or a quiet spell); else the message's line.
    std::uint64_t key = 0;
    int user = 0;             // whom a copy, announcement or final is for; whose anything else is
    std::uint64_t made = 0;   // the order it was made in, for the last ties
    std::uint64_t line = 0;   // the message it is about, if any
    std::uint32_t epoch = 0;  // a reply's or timer's: its process's crashes when it was planned
    // `line` and `epoch` are left out of the comparison. `made` differs for each pushed step, so
    // no two steps compare equal and the set never swallows one as a duplicate.
    bool operator<(const Step& o) const {
        return std::tie(at, what, key, user, made) < std::tie(o.at, o.what, o.key, o.user, o.made);
    }
};

// Numbers are compared first and users break ties, so two users' proposals never rank equal: (5,
// user 2) comes before (5, user 3). The default of 0 ranks below each real proposal, because
// propose counts from 1.
struct Priority {
    std::uint64_t number = 0;
    int user = 0;
    bool operator<(const Priority& o) const {
        return std::tie(number, user) < std::tie(o.number, o.user);
    }
};

// An entry of a user's agreement queue. Until `final` is set, the priority is the user's own
// proposal and may still rise to the agreed one.
struct HeldUnderAgreement {
    std::uint64_t line = 0;
    Priority priority;
    bool final = false;
};

// The votes for one line. The agreed priority is the highest proposal, known once `count` reaches
// the number of users. A forgotten ballot takes no more proposals, so its line never gets a final.
struct Ballot {
    int count = 0;
    Priority best;
    bool forgotten = false;
};

// The state of one replay, used up by a single call of tell. Vectors by process have the users
// from 1 and, in slot 0, the sequencer or Main; vectors by line count from 1 and leave slot 0
// unused. Only tale_.displays counts users from 0. The lesson and the delays are held by reference
// and must outlive the object.
class Teller {
public:
    Teller(const Scenario& lesson, const Setup& setup, const ControlDelays& delays)
        : lesson_(lesson),
          users_(setup.users),
          order_(setup.order),
          recover_(setup.recover),
          resendAfter_(setup.resendAfter),
          delays_(delays),
          lines_(lesson.messages.size()) {
        // One slot more than there are users or lines, so that user and line numbers serve as
        // indices without a shift.
        const auto u = static_cast<std::size_t>(users_);
        down_.assign(u + 1, false);
        epoch_.assign(u + 1, 0);
        sent_.assign(lines_ + 1, false);
        dropped_.assign(lines_ + 1, false);
        sendRank_.assign(lines_ + 1, 0);
        deps_.assign(lines_ + 1, {});
        shown_.assign(u + 1, std::vector<bool>(lines_ + 1, false));
        tale_.displays.assign(u, {});
        sentBy_.assign(u + 1, {});
        buffer_.assign(u + 1, {});
        fifoSeen_.assign(u + 1, std::vector<std::uint64_t>(u + 1, 0));
        fifoNumber_.assign(lines_ + 1, 0);
        clock_.assign(u + 1, std::vector<std::uint64_t>(u + 1, 0));
        stamp_.assign(lines_ + 1, {});
        seqOf_.assign(lines_ + 1, 0);
        lastSeq_.assign(u + 1, 0);
        known_.assign(u + 1, 0);
        timing_.assign(u + 1, {});
        largest_.assign(u + 1, 0);
        held_.assign(u + 1, {});
        ballots_.assign(lines_ + 1, {});
    }

    Tale tell() {
        planTimedLines();
        // The heartbeat goes on for ever once nothing else can happen: a horizon
        // far past anything a drawn lesson still does ends it.
        const std::int64_t horizon =
            (steps_.empty() ? 0 : steps_.rbegin()->at) + 40 * resendAfter_ + 200 * Second;
        // A step due exactly at the horizon is still taken. With the last planned line at 10 s and
        // a timeout of 3 s, the horizon is 10 + 120 + 200 = 330 s.
        while (!steps_.empty() && steps_.begin()->at <= horizon) {
            // Copied before the erase, which destroys the element; take may also insert new steps
            // while this one is in use.
            const Step step = *steps_.begin();
            steps_.erase(steps_.begin());
            take(step);
        }
        // Whatever the cause, a line without a sending counts as not sent: its user was down, or a
        // reply's user never displayed the message it answers.
        for (std::uint64_t line = 1; line <= lines_; ++line)
            if (!sent_[line]) tale_.notSent.insert(line);
        judge();
        return tale_;
    }

private:
    const MessagesQueue& entry(std::uint64_t line) const { return lesson_.messages[line - 1]; }
    // A reply must answer an earlier line and come from a user. Anything else, such as an entry of
    // Main with replyTo set, is treated as a timed line, so each line is planned by exactly one of
    // planTimedLines and display.
    bool isReply(std::uint64_t line) const {
        const MessagesQueue& e = entry(line);
        return e.replyTo >= 1 && e.replyTo < line && e.sender >= 1;
    }

    void push(Step step) {
        step.made = made_++;
        steps_.insert(step);
    }

    // Every line that is not a reply is timed after the one before it that is
    // not a reply either; crash lines stand among them at their places.
    void planTimedLines() {
        std::int64_t at = 0;
        std::size_t fault = 0;
        const auto& faults = lesson_.faults;
        for (std::size_t i = 0; i <= lines_; ++i) {
            // Stops at the first fault that belongs further on, so the faults must be sorted by
            // `after`.
            for (; fault < faults.size() && faults[fault].after <= i; ++fault) {
                at += faults[fault].waitDuration;
                push(Step{at, What::Line, fault, 0, 0, 0, 0});
            }
            if (i == lines_) break;
            if (isReply(i + 1)) continue;
            at += lesson_.messages[i].waitDuration;
            push(Step{at, What::Line, faults.size() + i, 0, 0, i + 1, 0});
        }
    }

    // Whether a process is up is decided here, at arrival and not at sending, so a message on its
    // way to a process that crashes meanwhile is lost, and one that arrives after the restart gets
    // through.
    void take(const Step& step) {
        switch (step.what) {
            case What::Line: {
                if (step.key < lesson_.faults.size()) {
                    fault(lesson_.faults[step.key]);
                    return;
                }
                const std::uint64_t line = step.line;
                // The epoch is compared for replies only, since timed lines are planned with epoch
                // 0 and may well be sent after a crash and restart. A reply planned in epoch 0 is
                // dropped if its user crashed since, even if it is up again.
                const auto s = static_cast<std::size_t>(entry(line).sender);
                // A user down sends nothing, and a crash loses the pause of a reply.
                if ((s >= 1 && down_[s]) || (isReply(line) && epoch_[s] != step.epoch)) {
                    drop(line, step.at);
                    return;
                }
                send(line, step.at);
                return;
            }
            case What::Uplink:
                if (down_[0]) return;
                number(step.line, step.at);
                return;
            case What::Copy:
                if (down_[static_cast<std::size_t>(step.user)]) return;
                arrive(step.user, step.line, step.at);
                return;
            case What::Request:
                if (down_[0]) return;
                resend(step.user, step.key, step.at);
                return;
            case What::Announcement:
                if (down_[static_cast<std::size_t>(step.user)]) return;
                learn(step.user, step.key, step.at);
                return;
            case What::Timer: {
                const auto u = static_cast<std::size_t>(step.user);
                // Crashing empties timing_ but leaves the planned steps in the queue. The epoch
                // keeps such an old timer from erasing or asking for a number that a newer timer
                // is now waiting out.
                if (down_[u] || epoch_[u] != step.epoch) return;
                timing_[u].erase(step.key);
                if (missing(step.user, step.key)) ask(step.user, step.key, step.at);
                return;
            }
            case What::Quiet:
                // Nothing numbered for a whole timeout: the last number, again.
                if (down_[0] || numbered_ != step.key) return;
                announce(step.at);
                push(Step{step.at + resendAfter_, What::Quiet, numbered_, 0, 0, 0, 0});
                return;
            case What::Proposal: {
                const int sender = entry(step.line).sender;
                if (sender >= 1 && down_[static_cast<std::size_t>(sender)]) return;
                Ballot& ballot = ballots_[step.line];
                if (ballot.forgotten) return;
                tally(step.line, Priority{proposals_[{step.line, step.user}], step.user}, step.at);
                return;
            }
            case What::Final:
                if (down_[static_cast<std::size_t>(step.user)]) return;
                settle(step.user, step.line, finals_[step.line], step.at);
                return;
        }
    }

    // A crash raises the epoch, which makes planned replies and timers of that process void. A
    // restart only clears the down flag: what was lost comes back through later messages, if at
    // all. Unknown processes and a second crash while down change nothing.
    void fault(const ProcessFault& f) {
        const auto p = static_cast<std::size_t>(f.process);
        if (p >= down_.size()) return;
        if (f.kind == ProcessFault::Kind::Restart) {
            down_[p] = false;
            return;
        }
        if (down_[p]) return;
        down_[p] = true;
        ++epoch_[p];
        // The sequencer keeps its numbering and its table of numbered lines over a crash, so
        // numbers go on where they stopped.
        if (p == 0) return;
        // Its timers die, and what it knew of numbers it had not displayed.
        timing_[p].clear();
        // lastSeq_ survives, so after a restart the user asks again only for numbers above the
        // last one it displayed, once a copy or an announcement tells it of them.
        known_[p] = lastSeq_[p];
        // What was held back is lost, but under agreement, where a user keeps its
        // queue with the priorities; a sender's open ballots are forgotten there.
        if (order_ == OrderName::Agreed) {
            for (std::uint64_t line = 1; line <= lines_; ++line) {
                // A ballot that is already full has its finals planned and needs no more votes, so
                // only the open ones are forgotten.
                if (sent_[line] && entry(line).sender == f.process && ballots_[line].count < users_)
                    ballots_[line].forgotten = true;
            }
        } else {
            buffer_[p].clear();
        }
    }

    // The dependencies must be gathered before the line enters sentBy_ or is displayed. Otherwise
    // it would depend on itself, and judge would find the causal order broken, as no line is
    // displayed before itself.
    void send(std::uint64_t line, std::int64_t at) {
        const MessagesQueue& e = entry(line);
        const int sender = e.sender;
        const auto s = static_cast<std::size_t>(sender);
        sent_[line] = true;
        sendRank_[line] = ++sends_;
        // What it depends on: what it answers, and what its sender had sent or displayed.
        if (isReply(line)) deps_[line].insert(e.replyTo);
        for (const std::uint64_t earlier : sentBy_[s]) deps_[line].insert(earlier);
        if (sender >= 1)
            for (const Display& d : tale_.displays[s - 1]) deps_[line].insert(d.line);
        sentBy_[s].push_back(line);

        switch (order_) {
            case OrderName::Sequencer:
                if (sender == 0) {
                    // Main hands over without a trip, so its line is numbered at the instant of
                    // sending, or lost if the sequencer is down. A user's line first travels up
                    // for its type's delay plus any extra seconds, and then travels down again as
                    // copies.
                    if (!down_[0]) number(line, at);
                } else {
                    const std::int64_t extra = e.uplinkExtra > 0 ? e.uplinkExtra * Second : 0;
                    push(Step{at + typeDelay(e.incomingMessage.messageType) + extra, What::Uplink,
                              line, sender, 0, line, 0});
                }
                return;
            case OrderName::Agreed:
                copiesFrom(line, at, line);
                // A user that sends votes on its own line at once, so its ballot needs only the
                // others' proposals. With a single user the ballot is full here and the line is
                // displayed straight away. Main casts no vote.
                if (sender >= 1) {
                    const Priority own = propose(sender, line);
                    tally(line, own, at);
                }
                return;
            default:
                break;
        }
        // None, fifo and causal: straight to the others; a sender displays its own at once.
        if (order_ == OrderName::Fifo && sender >= 1) fifoNumber_[line] = ++fifoSeen_[s][s];
        if (order_ == OrderName::Fifo && sender == 0) fifoNumber_[line] = ++mainSent_;
        if (order_ == OrderName::Causal) {
            if (sender >= 1) {
                ++clock_[s][s];
                // The clock is copied after its own slot was raised, so the stamp counts this line
                // too. If User 1 of three displayed one message of Main and then sends its first,
                // the stamp is [1, 1, 0, 0].
                stamp_[line] = clock_[s];
            } else {
                // Main displays nothing, so its messages depend only on its own earlier ones: all
                // slots but its own stay 0.
                stamp_[line].assign(static_cast<std::size_t>(users_) + 1, 0);
                stamp_[line][0] = ++mainSent_;
            }
        }
        if (sender >= 1) display(sender, line, at);
        copiesFrom(line, at, line);
    }

    // Copies to every user but the sender, keyed as the queue orders them.
    // First copies to every user but the sender (under the sequencer, the
    // sender too), keyed as the queue orders them; an x in the lesson loses one.
    void copiesFrom(std::uint64_t line, std::int64_t at, std::uint64_t key) {
        const MessagesQueue& e = entry(line);
        // Needs an entry in lesson_.copies for each line. The plans within it may be fewer than
        // the users; a user without one gets the type's delay alone.
        const auto& plans = lesson_.copies[line - 1];
        for (int u = 1; u <= users_; ++u) {
            if (u == e.sender && order_ != OrderName::Sequencer) continue;
            const auto p = static_cast<std::size_t>(u);
            std::int64_t delay = typeDelay(e.incomingMessage.messageType);
            if (p <= plans.size() && plans[p - 1].kind == CopyPlan::Kind::Lost) continue;
            // The extra comes on top of the type's delay: an image with 4 extra seconds arrives 5
            // + 4 = 9 s after its sending. The plans touch first copies only, as resend takes its
            // delays from the record.
            if (p <= plans.size() && plans[p - 1].kind == CopyPlan::Kind::Fixed)
                delay += plans[p - 1].extraSeconds * Second;
            push(Step{at + delay, What::Copy, key, u, 0, line, 0});
        }
    }

    // Gives the next number, counting from 1 without gaps, which is what deliverable relies on.
    // The number is also the key of the copies, so copies due at one instant arrive in number
    // order.
    void number(std::uint64_t line, std::int64_t at) {
        seqOf_[line] = ++numbered_;
        lineOfSeq_[numbered_] = line;
        copiesFrom(line, at, numbered_);
        if (!recover_) return;
        // After the scenario's last message, every user learns the last number.
        if (numbered_ == expected_) announce(at);
        push(Step{at + resendAfter_, What::Quiet, numbered_, 0, 0, 0, 0});
    }

    void announce(std::int64_t at) {
        for (int u = 1; u <= users_; ++u) {
            // Where the record shows no arrival for a user, none is planned. Repeats of the same
            // number look up the same key and so travel equally long.
            const auto delay = delays_.find({Control::Announcement, numbered_, 0, u});
            if (delay != delays_.end())
                push(Step{at + delay->second, What::Announcement, numbered_, u, 0, 0, 0});
        }
    }

    // A line that will never be sent: its user was down when it was due, or it
    // answers one never sent. Once the number given is the last one that will be
    // given, every user learns it now.
    void drop(std::uint64_t line, std::int64_t at) {
        // Keeps expected_ from being lowered twice for one line.
        if (dropped_[line]) return;
        dropped_[line] = true;
        --expected_;
        for (std::uint64_t reply = line + 1; reply <= lines_; ++reply)
            if (isReply(reply) && entry(reply).replyTo == line) drop(reply, at);
        // If two of three lines are numbered and the third is dropped, expected_ falls from 3 to 2
        // and the second number turns out to be the last. With nothing numbered yet there is no
        // number to announce.
        if (recover_ && order_ == OrderName::Sequencer && !down_[0] && numbered_ > 0 &&
            numbered_ == expected_)
            announce(at);
    }

    // A number is missing if the user has neither displayed it nor holds it back. Displays follow
    // the numbers without gaps, so all up to lastSeq_ are done.
    bool missing(int user, std::uint64_t seq) const {
        const auto u = static_cast<std::size_t>(user);
        if (seq <= lastSeq_[u]) return false;
        for (const std::uint64_t line : buffer_[u])
            if (seqOf_[line] == seq) return false;
        return true;
    }

    // The user knows the numbers up to `seq` exist: it waits for each it misses.
    void learn(int user, std::uint64_t seq, std::int64_t at) {
        const auto u = static_cast<std::size_t>(user);
        known_[u] = std::max(known_[u], seq);
        // If the last displayed number is 2 and number 5 arrives, 5 is held back and timers start
        // for 3 and 4. timing_ allows one running timer per number, however often the user learns
        // of it.
        for (std::uint64_t n = lastSeq_[u] + 1; n <= known_[u]; ++n) {
            if (!missing(user, n) || timing_[u].count(n) != 0) continue;
            timing_[u].insert(n);
            push(Step{at + resendAfter_, What::Timer, n, user, 0, 0, epoch_[u]});
        }
    }

    // Sends one request and starts the next timeout, so a request or an answer that gets lost is
    // followed by another. The count k, from 0, picks the delay of the matching request in the
    // record; without one the request never arrives, but the timer runs on.
    void ask(int user, std::uint64_t seq, std::int64_t at) {
        const auto u = static_cast<std::size_t>(user);
        const int k = asked_[{seq, user}]++;
        const auto delay = delays_.find({Control::Request, seq, user, k});
        if (delay != delays_.end())
            push(Step{at + delay->second, What::Request, seq, user, 0, 0, 0});
        timing_[u].insert(seq);
        push(Step{at + resendAfter_, What::Timer, seq, user, 0, 0, epoch_[u]});
    }

    void resend(int user, std::uint64_t seq, std::int64_t at) {
        const int k = resent_[{seq, user}]++;
        const auto delay = delays_.find({Control::Resend, seq, user, k});
        // Counted like the requests: k is the number of earlier resends of this number to this
        // user. The copy goes the same way as a first one and is ignored if the user has the line
        // by then.
        if (delay != delays_.end())
            push(Step{at + delay->second, What::Copy, seq, user, 0, lineOfSeq_[seq], 0});
    }

    void arrive(int user, std::uint64_t line, std::int64_t at) {
        const auto u = static_cast<std::size_t>(user);
        switch (order_) {
            case OrderName::None:
                display(user, line, at);
                return;
            case OrderName::Agreed: {
                const Priority proposal = propose(user, line);
                // Stored because the Proposal step carries only line and user; take reads the
                // number back from here on its arrival.
                proposals_[{line, user}] = proposal.number;
                const int sender = entry(line).sender;
                const auto delay = delays_.find({Control::Proposal, line, user, sender});
                if (delay != delays_.end())
                    push(Step{at + delay->second, What::Proposal, line, user, 0, line, 0});
                return;
            }
            default: {
                // A copy it displayed or holds already changes nothing.
                if (shown_[u][line] ||
                    std::find(buffer_[u].begin(), buffer_[u].end(), line) != buffer_[u].end())
                    return;
                buffer_[u].push_back(line);
                drain(user, at);
                // Comes after drain, so that numbers just displayed are not waited for. Only the
                // gaps that remain get a timer.
                if (order_ == OrderName::Sequencer && recover_) learn(user, seqOf_[line], at);
                return;
            }
        }
    }

    bool deliverable(int user, std::uint64_t line) const {
        const auto u = static_cast<std::size_t>(user);
        const auto s = static_cast<std::size_t>(entry(line).sender);
        switch (order_) {
            case OrderName::Fifo:
                return fifoNumber_[line] == fifoSeen_[u][s] + 1;
            case OrderName::Causal:
                // The line must be the next one from its sender, and the user must have displayed
                // everything else the sender had. With stamp [1, 1, 0, 0] from User 1, a clock of
                // [0, 0, 0, 0] fails at slot 0; once Main's message is displayed the clock is [1,
                // 0, 0, 0] and the line may go.
                for (std::size_t k = 0; k < stamp_[line].size(); ++k) {
                    if (k == s ? stamp_[line][k] != clock_[u][k] + 1
                               : stamp_[line][k] > clock_[u][k])
                        return false;
                }
                return true;
            case OrderName::Sequencer:
                return seqOf_[line] == lastSeq_[u] + 1;
            default:
                return true;
        }
    }

    // Displays what the buffer lets go, as long as anything does.
    void drain(int user, std::int64_t at) {
        auto& buffer = buffer_[static_cast<std::size_t>(user)];
        // Starts over after each display, because the erase ends the iterator and the display may
        // release a line further forward. With numbers 3 and 2 in the buffer and 1 displayed, the
        // first pass lets 2 go and the second lets 3 go.
        for (bool more = true; more;) {
            more = false;
            for (auto it = buffer.begin(); it != buffer.end(); ++it) {
                if (!deliverable(user, *it)) continue;
                const std::uint64_t line = *it;
                buffer.erase(it);
                display(user, line, at);
                more = true;
                break;
            }
        }
    }

    // The one place where a line reaches the tale, whatever the order. It drops repeats, moves the
    // counters that deliverable tests, and plans this user's replies to the line. `user` must be
    // at least 1.
    void display(int user, std::uint64_t line, std::int64_t at) {
        const auto u = static_cast<std::size_t>(user);
        if (shown_[u][line]) return;
        shown_[u][line] = true;
        tale_.displays[u - 1].push_back(Display{line, at});
        const auto s = static_cast<std::size_t>(entry(line).sender);
        if (order_ == OrderName::Fifo && s != u) ++fifoSeen_[u][s];
        if (order_ == OrderName::Causal && s != u) ++clock_[u][s];
        if (order_ == OrderName::Sequencer) lastSeq_[u] = seqOf_[line];
        for (std::uint64_t reply = line + 1; reply <= lines_; ++reply) {
            if (!isReply(reply) || entry(reply).replyTo != line || entry(reply).sender != user)
                continue;
            // A reply's pause runs from this display, not from the previous line. The present
            // epoch goes with it, so that a crash during the pause cancels the reply.
            push(Step{at + entry(reply).waitDuration, What::Line, lesson_.faults.size() + reply - 1,
                      user, 0, reply, epoch_[u]});
        }
    }

    // The proposal is one above the largest number this user has proposed or seen agreed. The line
    // waits in its queue under that priority until settle replaces it.
    Priority propose(int user, std::uint64_t line) {
        const auto u = static_cast<std::size_t>(user);
        const Priority p{++largest_[u], user};
        held_[u].push_back(HeldUnderAgreement{line, p, false});
        return p;
    }

    void tally(std::uint64_t line, Priority proposal, std::int64_t at) {
        Ballot& ballot = ballots_[line];
        ++ballot.count;
        // The highest proposal wins: from (3, user 1), (5, user 2) and (5, user 3) the line gets
        // (5, user 3). No user's own proposal lies above the agreed priority, so entries in the
        // queues can only move back.
        ballot.best = std::max(ballot.best, proposal);
        if (ballot.count < users_) return;
        finals_[line] = ballot.best;
        const int sender = entry(line).sender;
        for (int u = 1; u <= users_; ++u) {
            if (u == sender) continue;
            const auto delay = delays_.find({Control::Final, line, sender, u});
            if (delay != delays_.end())
                push(Step{at + delay->second, What::Final, line, u, 0, line, 0});
        }
        if (sender >= 1) settle(sender, line, ballot.best, at);
    }

    void settle(int user, std::uint64_t line, Priority agreed, std::int64_t at) {
        const auto u = static_cast<std::size_t>(user);
        // Later proposals of this user must rank behind what is already agreed: after an agreed 4
        // its next proposal is at least 5.
        largest_[u] = std::max(largest_[u], agreed.number);
        auto& held = held_[u];
        for (HeldUnderAgreement& h : held) {
            if (h.line != line) continue;
            h.priority = agreed;
            h.final = true;
        }
        std::sort(held.begin(), held.end(),
                  [](const auto& a, const auto& b) { return a.priority < b.priority; });
        while (!held.empty() && held.front().final) {
            const std::uint64_t shown = held.front().line;
            held.erase(held.begin());
            display(user, shown, at);
        }
    }

    // The four facts, from the displays and the sendings alone.
    void judge() {
        const auto& displays = tale_.displays;
        std::size_t longest = 0;
        for (const auto& d : displays) longest = std::max(longest, d.size());
        // Compares the users place by place, leaving out those whose list is already at its end.
        // [1, 2] and [1] agree, while [1, 2] and [1, 3] break at the second place.
        for (std::size_t place = 0; place < longest; ++place) {
            std::optional<std::uint64_t> there;
            for (const auto& d : displays) {
                if (place >= d.size()) continue;
                if (there && *there != d[place].line) tale_.agreement = false;
                there = d[place].line;
            }
        }
        // Dependencies through others too.
        std::vector<std::set<std::uint64_t>> all(lines_ + 1);
        std::vector<std::uint64_t> bySending;
        for (std::uint64_t line = 1; line <= lines_; ++line)
            if (sent_[line]) bySending.push_back(line);
        std::sort(bySending.begin(), bySending.end(),
                  [&](auto a, auto b) { return sendRank_[a] < sendRank_[b]; });
        for (const std::uint64_t line : bySending) {
            for (const std::uint64_t d : deps_[line]) {
                all[line].insert(d);
                all[line].insert(all[d].begin(), all[d].end());
            }
        }
        for (int user = 1; user <= users_; ++user) {
            const auto& shown = displays[static_cast<std::size_t>(user) - 1];
            std::map<std::uint64_t, std::size_t> place;
            for (std::size_t i = 0; i < shown.size(); ++i) place[shown[i].line] = i;
            // False also when the user never displayed `d`, so showing a line without ever showing
            // what it depends on breaks the order as well.
            const auto before = [&](std::uint64_t d, std::size_t i) {
                const auto found = place.find(d);
                return found != place.end() && found->second < i;
            };
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const std::uint64_t line = shown[i].line;
                const int sender = entry(line).sender;
                for (const std::uint64_t other : sentBy_[static_cast<std::size_t>(sender)]) {
                    if (sendRank_[other] < sendRank_[line] && !before(other, i))
                        tale_.senderOrder = false;
                }
                for (const std::uint64_t d : all[line])
                    if (!before(d, i)) tale_.causalOrder = false;
            }
            for (std::uint64_t line = 1; line <= lines_; ++line)
                if (sent_[line] && place.count(line) == 0) tale_.progressComplete = false;
        }
    }

    const Scenario& lesson_;
    const int users_;
    const OrderName order_;
    const bool recover_;
    const std::int64_t resendAfter_;
    const ControlDelays& delays_;
    const std::size_t lines_;
    Tale tale_;
    std::set<Step> steps_;
    std::uint64_t made_ = 0;
    std::vector<bool> down_;  // the sequencer, then the users
    std::vector<std::uint32_t> epoch_;
    std::vector<bool> sent_;
    std::vector<bool> dropped_;        // lines known never to be sent
    // Initialised from lines_, so it has to stay declared after it: members are set up in the
    // order of their declaration.
    std::uint64_t expected_ = lines_;  // the lines that will be sent, as far as known
    std::vector<std::uint64_t> sendRank_;
    std::uint64_t sends_ = 0;
    std::vector<std::set<std::uint64_t>> deps_;
    std::vector<std::vector<bool>> shown_;
    std::vector<std::vector<std::uint64_t>> sentBy_;  // by sender: Main, then the users
    std::vector<std::vector<std::uint64_t>> buffer_;  // by user: lines held back
    // Fifo: per user how many of each sender's messages it displayed (its own sent).
    std::vector<std::vector<std::uint64_t>> fifoSeen_;
    std::vector<std::uint64_t> fifoNumber_;
    std::uint64_t mainSent_ = 0;
    // Causal: per user its clock; per message its sender's clock when sent.
    std::vector<std::vector<std::uint64_t>> clock_;
    std::vector<std::vector<std::uint64_t>> stamp_;
    // Sequencer.
    std::uint64_t numbered_ = 0;
    std::vector<std::uint64_t> seqOf_;
    std::map<std::uint64_t, std::uint64_t> lineOfSeq_;
    std::vector<std::uint64_t> lastSeq_;
    std::vector<std::uint64_t> known_;             // by user: the highest number it knows of
    std::vector<std::set<std::uint64_t>> timing_;  // by user: numbers it is waiting out
    std::map<std::pair<std::uint64_t, int>, int> asked_, resent_;  // (number, user): how often
    // Agreement.
    std::vector<std::uint64_t> largest_;
    std::vector<std::vector<HeldUnderAgreement>> held_;
    std::vector<Ballot> ballots_;
    std::map<std::pair<std::uint64_t, int>, std::uint64_t> proposals_;  // (line, user) to number
    std::map<std::uint64_t, Priority> finals_;
};

}  // namespace

// A delay is the time from a sending in the record to the first matching event after it. Losses at
// a process that is down count as arrivals, since the Teller decides for itself whether the
// receiver is up then. A message without a matching event gets no entry, and the Teller lets it
// vanish.
ControlDelays controlDelays(const RunRecord& record) {
    // The receive or loss of each control message, by (kind, task, other end, line).
    std::map<std::tuple<EventKind, TaskIndex, int, std::uint64_t>, std::vector<std::int64_t>> ends;
    // Under the sequencer, by (task, the number, the attempt): what reached a user or the
    // sequencer, with its kind.
    std::map<std::tuple<TaskIndex, std::uint64_t, int>, std::vector<const RunEvent*>> reached;
    for (const RunEvent& e : record.events) {
        if (e.kind == EventKind::ProposalReceived || e.kind == EventKind::FinalReceived ||
            e.kind == EventKind::LostAtDown)
            ends[{e.kind, e.task, e.user, e.line}].push_back(e.instant);
        reached[{e.task, e.seq, e.attempt}].push_back(&e);
    }
    // Returns the first event of a wanted kind strictly later than `after`. A `user` of 0 accepts
    // any user. The events keep the record's order, so the earliest match comes first if the
    // record is in order of time.
    const auto firstOf = [&](TaskIndex task, std::uint64_t seq, int attempt, std::int64_t after,
                             std::initializer_list<EventKind> kinds, int user,
                             bool announcement = false) -> std::optional<std::int64_t> {
        const auto found = reached.find({task, seq, attempt});
        if (found == reached.end()) return std::nullopt;
        for (const RunEvent* e : found->second) {
            if (e->instant <= after || (user != 0 && e->user != user)) continue;
            // What is lost at a down user is an announcement only if it names no message.
            if (announcement && e->kind == EventKind::LostAtDown && e->line != 0) continue;
            if (std::find(kinds.begin(), kinds.end(), e->kind) != kinds.end()) return e->instant;
        }
        return std::nullopt;
    };
    // Numbers repeated requests and resends from 0 per user and number, in step with asked_ and
    // resent_ in the Teller. If the two counts differed, attempts would get each other's delays.
    std::map<std::tuple<EventKind, int, std::uint64_t>, int> count;  // sendings so far
    const auto first = [&](EventKind kind, TaskIndex task, int user, std::uint64_t line,
                           std::int64_t after) -> std::optional<std::int64_t> {
        const auto found = ends.find({kind, task, user, line});
        if (found == ends.end()) return std::nullopt;
        for (const std::int64_t at : found->second)
            if (at > after) return at;
        return std::nullopt;
    };
    ControlDelays delays;
    for (const RunEvent& e : record.events) {
        if (e.kind == EventKind::ProposalSent) {
            const int from = userOfTask(e.task);
            const int to = e.user;
            const TaskIndex at = to == 0 ? MainTask : userTask(to);
            auto arrived = first(EventKind::ProposalReceived, at, from, e.line, e.instant);
            if (!arrived) arrived = first(EventKind::LostAtDown, at, from, e.line, e.instant);
            if (arrived) delays[{Control::Proposal, e.line, from, to}] = *arrived - e.instant;
        } else if (e.kind == EventKind::FinalSent) {
            const int from = e.task == MainTask ? 0 : userOfTask(e.task);
            const int to = e.user;
            auto arrived = first(EventKind::FinalReceived, userTask(to), to, e.line, e.instant);
            if (!arrived)
                arrived = first(EventKind::LostAtDown, userTask(to), to, e.line, e.instant);
            if (arrived) delays[{Control::Final, e.line, from, to}] = *arrived - e.instant;
        } else if (e.kind == EventKind::ResendRequested) {
            const int user = userOfTask(e.task);
            const int k = count[{e.kind, user, e.seq}]++;
            const auto arrived =
                firstOf(SequencerTask, e.seq, e.attempt, e.instant,
                        {EventKind::ResendRequestReceived, EventKind::LostAtDown}, user);
            if (arrived) delays[{Control::Request, e.seq, user, k}] = *arrived - e.instant;
        } else if (e.kind == EventKind::CopyResent) {
            const int k = count[{e.kind, e.user, e.seq}]++;
            // A resent copy can end in several ways at the user, and each of these kinds marks its
            // end.
            const auto arrived =
                firstOf(userTask(e.user), e.seq, e.attempt, e.instant,
                        {EventKind::Displayed, EventKind::HeldBack, EventKind::DuplicateIgnored,
                         EventKind::LostAtDown, EventKind::CopyLost},
                        0);
            if (arrived) delays[{Control::Resend, e.seq, e.user, k}] = *arrived - e.instant;
        } else if (e.kind == EventKind::LastSeqSent) {
            const auto arrived =
                firstOf(userTask(e.user), e.seq, e.attempt, e.instant,
                        {EventKind::LastSeqReceived, EventKind::LostAtDown}, 0, true);
            if (arrived)
                delays.emplace(std::make_tuple(Control::Announcement, e.seq, 0, e.user),
                               *arrived - e.instant);
        }
    }
    return delays;
}

Tale tellAgain(const Scenario& lesson, const Setup& setup, const ControlDelays& delays) {
    return Teller(lesson, setup, delays).tell();
}

// Displays and unsent lines are read straight from the events, but the four facts come from
// judgeRun, whereas the Teller works them out in its own judge. That keeps the two sides of the
// comparison apart.
Tale taleOfRecord(const RunRecord& record) {
    Tale tale;
    tale.displays.assign(static_cast<std::size_t>(record.info.users), {});
    for (const RunEvent& e : record.events) {
        const int user = userOfTask(e.task);
        if (isDisplayEvent(e.kind) && user >= 1 && user <= record.info.users)
            tale.displays[static_cast<std::size_t>(user) - 1].push_back(Display{e.line, e.instant});
        if (e.kind == EventKind::NotSent || e.kind == EventKind::NotSentDown)
            tale.notSent.insert(e.line);
    }
    const Verdict verdict = judgeRun(record);
    tale.agreement = verdict.agreement.held;
    tale.senderOrder = verdict.senderOrder.held;
    tale.causalOrder = verdict.causalOrder.held;
    tale.progressComplete = verdict.progress.complete;
    return tale;
}

// An empty result means that the two tales agree. Each entry is one readable line with both sides,
// the engine's first.
std::vector<std::string> differences(const Tale& engine, const Tale& second) {
    std::vector<std::string> out;
    const auto shown = [](const std::vector<Display>& displays) {
        std::string text;
        for (const Display& d : displays) {
            // Whole milliseconds, cut off and not rounded: 1'234'567'890 ns is shown as 1234ms.
            text += " " + std::to_string(d.line) + "@" + std::to_string(d.at / 1'000'000) + "ms";
        }
        return text.empty() ? std::string(" nothing") : text;
    };
    const std::size_t users = std::max(engine.displays.size(), second.displays.size());
    for (std::size_t u = 0; u < users; ++u) {
        // A user that one side lacks counts as one with no displays. The empty vector is a
        // temporary whose life the const reference extends to the end of the loop body.
        const auto& a = u < engine.displays.size() ? engine.displays[u] : std::vector<Display>{};
        const auto& b = u < second.displays.size() ? second.displays[u] : std::vector<Display>{};
        if (a != b) {
            out.push_back("User " + std::to_string(u + 1) + " displays:" + shown(a) +
                          " (engine) /" + shown(b) + " (second teller)");
        }
    }
    const auto lines = [](const std::set<std::uint64_t>& set) {
        std::string text;
        for (const std::uint64_t line : set) text += " " + std::to_string(line);
        return text.empty() ? std::string(" none") : text;
    };
    if (engine.notSent != second.notSent) {
        out.push_back("not sent:" + lines(engine.notSent) + " (engine) /" + lines(second.notSent) +
                      " (second teller)");
    }
    const auto fact = [&](const char* name, bool a, bool b) {
        if (a != b) {
            out.push_back(std::string(name) + ": " + (a ? "held" : "broken") + " (engine) / " +
                          (b ? "held" : "broken") + " (second teller)");
        }
    };
    fact("agreement", engine.agreement, second.agreement);
    fact("sender order", engine.senderOrder, second.senderOrder);
    fact("causal order", engine.causalOrder, second.causalOrder);
    fact("progress complete", engine.progressComplete, second.progressComplete);
    return out;
}

}  // namespace qvaro::second
