#pragma once
// A message's place under agreement without a sequencer: a number, then the
// user who proposed it to break ties, written "1.2".

#include <cstdint>
#include <string>
#include <tuple>

namespace qvaro {

struct Priority {
    std::uint64_t number = 0;
    int user = 0;  // the proposing user
    bool operator<(const Priority& other) const {
        return std::tie(number, user) < std::tie(other.number, other.user);
    }
    bool operator==(const Priority&) const = default;
};

// "1.2": the number, then the proposing user.
inline std::string priorityText(const Priority& p) {
    return std::to_string(p.number) + "." + std::to_string(p.user);
}

}  // namespace qvaro
