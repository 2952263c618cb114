#pragma once
// The generator that the delivery tasks of a run share.

#include "core/story/random.h"

namespace qvaro {

// The program-wide generator shared by all delivery tasks. Each reseed and each
// draw is one indivisible step, so any task may call it at any time.
Random& programRandom();

}  // namespace qvaro
