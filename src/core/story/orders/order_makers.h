#pragma once
// One maker per order, each in the order's own file.

#include <memory>

#include "core/story/orders/order.h"

namespace qvaro {

std::unique_ptr<Order> makeNoneOrder(const OrderSetup& setup);
std::unique_ptr<Order> makeFifoOrder(const OrderSetup& setup);
std::unique_ptr<Order> makeCausalOrder(const OrderSetup& setup);
std::unique_ptr<Order> makeSequencerOrder(const OrderSetup& setup);
std::unique_ptr<Order> makeAgreedOrder(const OrderSetup& setup);

}  // namespace qvaro
