#pragma once
// The priority an agreement's event names: what a user proposed for a message's
// place, or the final place its sender agreed.

#include <string>

#include "core/story/run_record.h"

namespace qvaro {

// "1.2" (number, then the proposing user) for a proposal or a final priority, sent
// or received; empty for any other event or one that carries none.
std::string agreedPriority(const RunEvent& event);

}  // namespace qvaro
