#pragma once
// The page state of every step (page_state.h) as the replay page's data holds
// it: for each event, what it changed on its process's card, so that the page
// steps forward by setting those values and back by putting the old ones again.

#include <string>

#include "core/story/run_record.h"

namespace qvaro {

// A JSON array with one entry per event: [] when the event changed no card,
// else [task, field, value, field, value, ..] with the fields
//   "s" messages sent (Main, a user) · "n" the sequencer's last number ·
//   "d" a message displayed (its seq, appended) · "h" a message held back or its
//   priority changed: [seq, line, priority ("1.2", "" for none), final (0 or 1)] ·
//   "r" a message taken out of the buffer (its seq) · "k" the last number the
//   user was told · "l" copies lost on the way · "x" down since (ns; -1 up) ·
//   "a" what reached it while down · "c" caught up to (0 none) · "w" what it waits
//   for at the end: [seq, cause, whose, words] with cause "proposal-down",
//   "proposal-missed", "final-forgotten", "final-while-down" or "" (none), and
//   the words as the verdict gives them after "waiting for " ("" for none) ·
//   "t" what a user with messages in its buffer waits for, in words ("" none).
// The buffer's order after a step is that of the state: "h" entries go where
// their priority, then their seq, puts them.
std::string pageChangesJson(const RunRecord& record);

}  // namespace qvaro
