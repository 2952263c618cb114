#pragma once
// The lines of processes that crash: a process going down and coming back,
// what reached it while it was down, and what its user did not send then.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/scenario/messages.h"
#include "core/scenario/process_fault.h"
#include "core/story/effects.h"

namespace qvaro {

// The process's task and board section.
TaskIndex processTask(int process);
int processSection(int process);

// "CRASHED, at 4 s" in the process's section.
BoardLine crashedLine(int process, std::string_view stamp, std::int64_t at);
// "RESTARTED, at 6 s" in the user's section.
BoardLine restartedLine(int user, std::string_view stamp, std::int64_t at);

// What reached `process` while it was down, in its section: `parcel` is what it
// was, `what` names it ("Seq 3, Type text, Hi"); `other` is the other end of the
// sending (the user a copy was for, or who sent an uplink or request; 0 for Main).
BoardLine lostAtDownLine(int process, Parcel parcel, std::string_view what, int other,
                         const MulticastMessage& message, std::string_view stamp, std::int64_t at);

// A user's message not sent since its user was down when it was due:
// "NOT SENT, User 2 was down, Type text, Hi".
BoardLine notSentDownLine(int user, std::uint64_t line, const IncomingMessage& message,
                          std::int64_t at);

}  // namespace qvaro
