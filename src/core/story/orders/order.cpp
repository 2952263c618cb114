/*
 * Picks the maker for an order's name and keeps the record of who is down, calling the order's own
 * hook after each change.
 */
#include "core/story/orders/order.h"

#include "core/story/orders/order_makers.h"

namespace qvaro {

std::unique_ptr<Order> makeOrder(OrderName order, const OrderSetup& setup) {
    switch (order) {
        case OrderName::None:
            return makeNoneOrder(setup);
        case OrderName::Fifo:
            return makeFifoOrder(setup);
        case OrderName::Causal:
            return makeCausalOrder(setup);
        // Leaves the switch for the return below, which also serves a value that matches no case.
        case OrderName::Sequencer:
            break;
        case OrderName::Agreed:
            return makeAgreedOrder(setup);
    }
    return makeSequencerOrder(setup);
}

bool Order::goDown(int process) {
    // A negative process, such as StandbyProcess, is refused before the cast would make it a huge
    // index.
    if (process < 0 || static_cast<std::size_t>(process) >= down_.size() ||
        down_[static_cast<std::size_t>(process)])
        return false;
    down_[static_cast<std::size_t>(process)] = true;
    forget(process);
    return true;
}

bool Order::comeBack(int user) {
    // Process 0 is refused, so it stays down once goDown() has marked it.
    if (user < 1 || !isDown(user)) return false;
    down_[static_cast<std::size_t>(user)] = false;
    restart(user);
    return true;
}

bool keepsHeldBack(OrderName order) {
    // Builds a throwaway order with 1 user and no messages just to ask it.
    return makeOrder(order, OrderSetup{1, 0, false})->keepsHeldBack();
}

std::string senderWord(int sender) {
    return sender == 0 ? std::string("MAIN") : "USER " + std::to_string(sender);
}

std::string senderName(int sender) {
    return sender == 0 ? std::string("Main") : "User " + std::to_string(sender);
}

}  // namespace qvaro
