#pragma once
// Which events of a run record belong together: the send a receive took its message
// from, and the display from the buffer that ended a hold-back.

#include <cstddef>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro {

inline constexpr std::ptrdiff_t NoEvent = -1;

// Whether the event hands something to another task (hand-over, copy sent or resent,
// resend request, last-number announcement, proposal, final priority).
bool isSendEvent(EventKind kind);
// Whether the event takes something another task sent; its clock merges the send's.
bool isReceiveEvent(EventKind kind);

// For every event, the index of the send it belongs to, or NoEvent. Set for every
// receive whose send is in the record, and for a lost copy (the copy that was lost),
// which is no receive. Keys: a hand-over by its line (by seq in a record without
// lines); a copy, request, proposal or final by the user at the link's user end, seq
// and attempt (a copy may come from the sequencer, Main or another user); an
// announcement by user. The n-th receive of a key takes the n-th send of that key,
// whatever the board order of the two.
std::vector<std::ptrdiff_t> matchingSends(const RunRecord& record);

// For every held-back copy, the index of the display from the buffer that released
// it (the user's next DisplayedFromBuffer of that seq), or NoEvent when it never was.
// NoEvent for every other event.
std::vector<std::ptrdiff_t> holdBackReleases(const RunRecord& record);

// The user an event concerns: the user of a user's task, else the event's user field.
int eventUser(const RunEvent& event);

}  // namespace qvaro
