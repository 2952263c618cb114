#pragma once
// What the orders without a sequencer share: a sender sends a copy straight to
// every other user and, being a user, displays its own message at once; a user
// displays a copy when the order's rule lets it and holds it back otherwise,
// displaying held-back copies as soon as the rule lets it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/story/orders/order.h"

namespace qvaro {

// An order's rule for holding copies back.
class HoldBackRule {
public:
    virtual ~HoldBackRule() = default;
    // The sender of `line` sends it (0 Main, u User u).
    virtual void sent(std::uint64_t line, int sender) = 0;
    // Whether `user` may display the copy of `line` from `sender` now.
    virtual bool ready(int user, std::uint64_t line, int sender) const = 0;
    // `user` displayed the copy of `line` from `sender`.
    virtual void displayed(int user, std::uint64_t line, int sender) = 0;
    // What the copy carries besides the message, as board lines show it after the
    // sender (", Own Seq 2"); empty when nothing.
    virtual std::string carried(std::uint64_t line) const = 0;
};

// The line of a user left holding copies back when nothing more can come:
// "STUCK, held back: Message 2, 4", naming `held` (lines) in the order held.
BoardLine stuckLine(int user, const std::vector<std::uint64_t>& held, std::int64_t at);

// `unused` says in the Sequencer's section why the order does without it.
std::unique_ptr<Order> makeDirectOrder(const OrderSetup& setup, std::unique_ptr<HoldBackRule> rule,
                                       std::string_view unused);

}  // namespace qvaro
