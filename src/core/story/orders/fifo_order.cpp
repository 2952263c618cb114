// First in, first out per sender: each sender numbers its own messages, and a
// user displays a sender's message only after that sender's earlier ones.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/story/orders/direct_order.h"
#include "core/story/orders/order_makers.h"

namespace qvaro {

namespace {

class FifoRule final : public HoldBackRule {
public:
    FifoRule(int users, std::uint64_t messages)
        : users_(static_cast<std::size_t>(users)),
          sent_(static_cast<std::size_t>(users) + 1, 0),
          own_(messages + 1, 0),
          shown_(static_cast<std::size_t>(users) * (static_cast<std::size_t>(users) + 1), 0) {}

    void sent(std::uint64_t line, int sender) override {
        const std::uint64_t number = ++sent_[index(sender)];
        if (line < own_.size()) own_[line] = number;
    }
    bool ready(int user, std::uint64_t line, int sender) const override {
        return ownSeq(line) == shown_[slot(user, sender)] + 1;
    }
    void displayed(int user, std::uint64_t, int sender) override { ++shown_[slot(user, sender)]; }
    std::string carried(std::uint64_t line) const override {
        return ", Own Seq " + std::to_string(ownSeq(line));
    }

private:
    std::size_t index(int sender) const {
        return std::min(static_cast<std::size_t>(sender), users_);
    }
    std::size_t slot(int user, int sender) const {
        return (static_cast<std::size_t>(user) - 1) * (users_ + 1) + index(sender);
    }
    std::uint64_t ownSeq(std::uint64_t line) const { return line < own_.size() ? own_[line] : 0; }

    std::size_t users_;
    std::vector<std::uint64_t> sent_;   // by sender: the messages it numbered
    std::vector<std::uint64_t> own_;    // by line: its number among its sender's
    std::vector<std::uint64_t> shown_;  // by user and sender: that sender's messages displayed
};

}  // namespace

std::unique_ptr<Order> makeFifoOrder(const OrderSetup& setup) {
    return makeDirectOrder(setup, std::make_unique<FifoRule>(setup.users, setup.messages),
                           "Order fifo: copies go straight to the users, who keep each sender's "
                           "order");
}

}  // namespace qvaro
