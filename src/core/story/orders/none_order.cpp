// No order: every user displays a copy as soon as it arrives.

#include "core/story/orders/direct_order.h"
#include "core/story/orders/order_makers.h"

namespace qvaro {

namespace {

struct NoRule final : HoldBackRule {
    void sent(std::uint64_t, int) override {}
    bool ready(int, std::uint64_t, int) const override { return true; }
    void displayed(int, std::uint64_t, int) override {}
    std::string carried(std::uint64_t) const override { return {}; }
};

}  // namespace

std::unique_ptr<Order> makeNoneOrder(const OrderSetup& setup) {
    return makeDirectOrder(setup, std::make_unique<NoRule>(),
                           "Order none: copies go straight to the users, displayed as they "
                           "arrive");
}

}  // namespace qvaro
