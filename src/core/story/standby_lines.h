#pragma once
// The board lines of a standby's takeover: in the standby's section (the
// silence, the takeover, the reports, each copy sent on, each void number, the
// senders told, the new numbering) and in a user's or Main's (the report given,
// a void number, the news of the new sequencer). Each event carries its facts.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/scenario/messages.h"
#include "core/scenario/standby_kind.h"
#include "core/story/effects.h"

namespace qvaro {

// When a line of the takeover is logged.
struct TakeoverInput {
    std::string_view stamp;
    std::int64_t at = 0;
};

// "SILENCE NOTICED, at 40 s, highest number seen Seq 3".
BoardLine silenceNoticedLine(std::uint64_t highest, const TakeoverInput& input);
// "TAKEOVER STARTED, careful, at 40 s, asking the users from Seq 2" or
// "TAKEOVER STARTED, careless, at 40 s, numbering from Seq 4".
BoardLine takeoverStartedLine(StandbyKind kind, std::uint64_t from, const TakeoverInput& input);
// "ASKED USER 2 FOR ITS REPORT FROM SEQ 2, at 40 s".
BoardLine reportAskedLine(int user, std::uint64_t floor, const TakeoverInput& input);
// In the user's section: "REPORTED TO THE STANDBY, at 41 s, displayed up to Seq 2,
// holds Seq 2, 4".
BoardLine reportGivenLine(int user, std::uint64_t displayedUpTo,
                          const std::vector<MulticastMessage>& held, const TakeoverInput& input);
// "RECEIVED REPORT FROM USER 2, at 42 s, displayed up to Seq 2, holds Seq 2, 4".
BoardLine reportReceivedLine(int user, std::uint64_t displayedUpTo,
                             const std::vector<MulticastMessage>& held, const TakeoverInput& input);
// "SENT ON TO USER 1, at 50 s, Seq 2, Type text, Hi".
BoardLine sentOnLine(int user, const MulticastMessage& copy, const TakeoverInput& input);
// "VOID SEQ 3 TO USER 1, at 50 s".
BoardLine numberVoidLine(int user, std::uint64_t seq, const TakeoverInput& input);
// In the user's section: "RECEIVED VOID SEQ 3, at 51 s" and "SKIPPED VOID SEQ 3, at 51 s".
BoardLine voidReceivedLine(int user, std::uint64_t seq, const TakeoverInput& input);
BoardLine voidSkippedLine(int user, std::uint64_t seq, const TakeoverInput& input);
// "TOLD MAIN OF THE NEW SEQUENCER, at 50 s, numbered: Message 1, 2"; `numbered`
// by line, none for a takeover that tells no lines.
BoardLine sendersToldLine(int sender, const std::vector<std::uint64_t>* numbered,
                          const TakeoverInput& input);
// In the sender's section: "TOLD OF THE NEW SEQUENCER, at 51 s, sending again: Message 4".
BoardLine toldReceivedLine(int sender, const std::vector<std::uint64_t>& again,
                           const TakeoverInput& input);
// "NEW NUMBERING FROM SEQ 4, at 50 s".
BoardLine newNumberingLine(std::uint64_t from, const TakeoverInput& input);
// "LATE COPY IGNORED, at 52 s, Seq 3, Type text, Hi": from the old sequencer.
BoardLine lateCopyLine(const MulticastMessage& copy, const TakeoverInput& input);

// "LOST IN TRANSIT, at 3 s, Seq 3, Type text, Hi": a copy for the standby the link lost.
BoardLine standbyLostLine(const MulticastMessage& copy, const TakeoverInput& input);

// Moves a line of the sequencer's into the standby's section and task: the
// standby numbering as the new sequencer.
void asStandbys(BoardLine& line);

}  // namespace qvaro
