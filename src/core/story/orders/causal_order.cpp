// Causal order: a message carries what its sender had displayed or sent before
// it, as one count per sender (a vector timestamp; Main first, then the users),
// and a user displays it only once it has displayed all of that.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/story/orders/direct_order.h"
#include "core/story/orders/order_makers.h"

namespace qvaro {

namespace {

using Counts = std::vector<std::uint64_t>;

class CausalRule final : public HoldBackRule {
public:
    CausalRule(int users, std::uint64_t messages)
        : width_(static_cast<std::size_t>(users) + 1),
          clocks_(width_, Counts(width_, 0)),
          stamps_(messages + 1) {}

    void sent(std::uint64_t line, int sender) override {
        Counts& clock = clocks_[index(sender)];
        ++clock[index(sender)];
        // Every copy of a message carries the same stamp: it is kept once, by line.
        if (line < stamps_.size()) stamps_[line] = clock;
    }
    bool ready(int user, std::uint64_t line, int sender) const override {
        if (line >= stamps_.size() || stamps_[line].empty()) return true;
        const Counts& stamp = stamps_[line];
        const Counts& clock = clocks_[index(user)];
        const std::size_t from = index(sender);
        for (std::size_t k = 0; k < width_; ++k) {
            if (k == from ? stamp[k] != clock[k] + 1 : stamp[k] > clock[k]) return false;
        }
        return true;
    }
    void displayed(int user, std::uint64_t, int sender) override {
        ++clocks_[index(user)][index(sender)];
    }
    std::string carried(std::uint64_t line) const override {
        if (line >= stamps_.size() || stamps_[line].empty()) return {};
        std::string text = ", Clock ";
        for (std::size_t k = 0; k < width_; ++k) {
            if (k > 0) text += ',';
            text += std::to_string(stamps_[line][k]);
        }
        return text;
    }

private:
    std::size_t index(int task) const {
        return std::min(static_cast<std::size_t>(task), width_ - 1);
    }

    std::size_t width_;           // Main and the users
    std::vector<Counts> clocks_;  // by Main and user: what each has sent or displayed
    std::vector<Counts> stamps_;  // by line: what the message depends on
};

}  // namespace

std::unique_ptr<Order> makeCausalOrder(const OrderSetup& setup) {
    return makeDirectOrder(setup, std::make_unique<CausalRule>(setup.users, setup.messages),
                           "Order causal: copies go straight to the users, displayed after what "
                           "they depend on");
}

}  // namespace qvaro
