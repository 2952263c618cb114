#pragma once
// An order of delivery: how a message goes from its sender to every user's
// display. The story asks it what a sender does to send, what a user (or the
// sequencer, or a message's coordinator) does with something that arrives, and
// what the users still waiting say when nothing more can come; it answers with
// board lines and sends, and the story puts the sends on the network.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scenario/messages.h"
#include "core/scenario/order_name.h"
#include "core/scenario/standby_kind.h"
#include "core/story/effects.h"

namespace qvaro {

// Where the story takes in what is for the standby (never down).
inline constexpr int StandbyProcess = -2;

// When a task acts.
struct OrderInput {
    // When, as board lines say it: "Timestamp 1797369196" (wall-clock seconds) or
    // "at 2.5 s" (run time).
    std::string_view stamp;
    std::int64_t at = 0;  // run-time instant
    // Whether its lines carry their board text; a telling read only through
    // the events' fields leaves the commonest lines' text out, for speed.
    bool text = true;
};

// What every order of one run is set up with.
struct OrderSetup {
    int users = 3;               // 1 to MaxUserCount
    std::uint64_t messages = 0;  // lines in the scenario
    bool recover = false;        // users ask the sequencer for missing numbers again
    // A standby beside the sequencer (the sequencer's order alone has one).
    std::optional<StandbyKind> standby{};
    // The sequencer's heartbeat interval (the resend timeout), run-time nanoseconds.
    std::int64_t resendAfter = 14'000'000'000;
};

class Order {
public:
    virtual ~Order() = default;
    // The lines before the first message is sent.
    virtual Effects begin(const OrderInput& input) = 0;
    // The sender of the scenario's line `line` (from 1) sends it.
    virtual Effects send(const MessagesQueue& entry, std::uint64_t line,
                         const OrderInput& input) = 0;
    // Something this order put on its way arrives where it was sent.
    virtual Effects arrive(const Outgoing& parcel, const OrderInput& input) = 0;
    // Nothing more can arrive: the users still waiting say what for.
    virtual Effects end(const OrderInput& input) = 0;
    // Whether what this order still has on its way can only repeat what every
    // task already knows (an order that repeats nothing is always settled).
    virtual bool settled() const { return true; }

    // Who is down, by process (SequencerProcess, then the users): kept here
    // alone, for the story and the order both. A process goes down (a user, or
    // SequencerProcess): it forgets its timers and whatever its order does not
    // keep as if on disk, and the story keeps from it everything that arrives
    // until it restarts. False for a process that is down already, or none.
    bool goDown(int process);
    // A user comes back with what it kept. False for one that is up, or none.
    bool comeBack(int user);
    bool isDown(int process) const {
        return process >= 0 && static_cast<std::size_t>(process) < down_.size() &&
               down_[static_cast<std::size_t>(process)];
    }
    // Whether a user keeps what it holds back through a crash (as if on disk).
    virtual bool keepsHeldBack() const { return false; }
    // The scenario's line `line` will never be sent: its user was down when it
    // was due, or it answers a message never sent.
    virtual Effects notSent(std::uint64_t line, const OrderInput& input) {
        (void)line;
        (void)input;
        return {};
    }

protected:
    explicit Order(int users) : down_(static_cast<std::size_t>(users < 0 ? 0 : users) + 1, false) {}
    // What the order forgets when `process` goes down, and does when a user comes
    // back; who is down is set already.
    virtual void forget(int process) { (void)process; }
    virtual void restart(int user) { (void)user; }

private:
    std::vector<bool> down_;
};

std::unique_ptr<Order> makeOrder(OrderName order, const OrderSetup& setup);

// Whether a user of `order` keeps what it holds back through a crash.
bool keepsHeldBack(OrderName order);

// "MAIN" or "USER 2", as board lines name a sender.
std::string senderWord(int sender);
// "Main" or "User 2", inside a board line's details.
std::string senderName(int sender);

}  // namespace qvaro
