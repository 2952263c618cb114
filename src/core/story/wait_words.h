#pragma once
// Why a stopped user waits, in words, from the fields of its Stuck event: the
// board line and the verdict's sentence say it the same way.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/story/run_record.h"

namespace qvaro {

// "User 2's proposal; User 2 is down", naming a message as `message` says
// ("Message" on the board, "message" in a sentence); empty for WaitCause::None.
// `line` is the message waited on, `user` the user that waits.
std::string waitWords(WaitCause cause, int whose, std::uint64_t line, int user,
                      std::string_view message);

}  // namespace qvaro
