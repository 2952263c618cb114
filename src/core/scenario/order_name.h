#pragma once
// The orders of delivery a run can use, by name.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qvaro {

enum class OrderName : std::uint8_t { None, Fifo, Causal, Sequencer, Agreed };

// Every order, from the weakest to the strongest promise: the order of a comparison.
inline constexpr std::array<OrderName, 5> AllOrders{
    OrderName::None, OrderName::Fifo, OrderName::Causal, OrderName::Sequencer, OrderName::Agreed};

// "none", "fifo", "causal", "sequencer", "agreed".
std::string_view orderNameText(OrderName order);

// The order a name spells, in any letter case; none for an unknown name.
std::optional<OrderName> orderNamed(std::string_view name);

}  // namespace qvaro
