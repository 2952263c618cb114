/*
 * Turns each order into its lower-case word and back; the lookup walks AllOrders, so an order
 * missing there could be written but not read.
 */
#include "core/scenario/order_name.h"

#include <algorithm>
#include <cctype>

namespace qvaro {

std::string_view orderNameText(OrderName order) {
    switch (order) {
        case OrderName::None:
            return "none";
        case OrderName::Fifo:
            return "fifo";
        case OrderName::Causal:
            return "causal";
        case OrderName::Sequencer:
            return "sequencer";
        case OrderName::Agreed:
            return "agreed";
    }
    return "sequencer";
}

std::optional<OrderName> orderNamed(std::string_view name) {
    for (const OrderName order : AllOrders) {
        const std::string_view text = orderNameText(order);
        // Only the given name is lowered, so the words must stay lower case. Lengths count too:
        // "FIFO" matches, "fif" does not.
        if (std::equal(name.begin(), name.end(), text.begin(), text.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return order;
    }
    return std::nullopt;
}

}  // namespace qvaro
