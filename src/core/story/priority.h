#pragma once
// A message's place under agreement without a sequencer: a number, then the
// user who proposed it to break ties, written "1.2".

#include <string>

#include "core/story/run_record.h"

namespace qvaro {

// "1.2": the number, then the proposing user.
inline std::string priorityText(const Priority& p) {
    return std::to_string(p.number) + "." + std::to_string(p.user);
}

}  // namespace qvaro
