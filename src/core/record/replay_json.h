#pragma once
// The run record as JSON data for the replay page: safe to stand inside an HTML
// <script> element, whatever bytes the person typed.

#include <string>
#include <string_view>

#include "core/record/diagram_svg.h"
#include "core/story/run_record.h"

namespace qvaro {

// The text as the page shows it: valid UTF-8, where every byte that begins no
// valid sequence and every control character (C0, DEL, C1) is U+FFFD.
std::string pageText(std::string_view bytes);

// pageText(bytes) as a quoted JSON string in which '<', '>', '&', U+2028 and
// U+2029 are \u escapes, so no "</script>" or "<!--" can appear in it.
void appendJsonString(std::string& out, std::string_view bytes);

// {"order":..,"users":..,"seed":..,"speed":..,"recover":..,"loss":..,"messages":[..],
//  "kinds":[..],"events":[..],"states":[..],"sayings":[..],"says":[..],
//  "boardLines":[..],"decimals":..,"verdict":{..},"layout":{..}}: the
// seed as a string (it may exceed what a JavaScript number holds exactly), instants and
// pauses in nanoseconds.
// An event is [task, kind (its place in "kinds"), user, seq, attempt, instant,
// board line, line], followed by type and word only where they differ from the
// message's. The board line is [place of its pattern in "boardLines", its numbers..]
// (each "{}" of the pattern takes the next), or a string for a line with braces.
// A message is {"type","word","pause"}, with "sender" (a user) and "replyTo" (the
// line it answers) where they are not 0.
// "states" gives each process's card at every step as the changes each event
// made (pageChangesJson); "sayings" and "says" each step's sentence
// (pageSentencesJson); "decimals" how many decimals the board writes run time with.
// "verdict" holds the run's verdicts as the summary says them: "agreementHeld" and
// "agreement" (its sentence), "complete" and "progress".
std::string replayRecordJson(const RunRecord& record, const DiagramLayout& layout);

}  // namespace qvaro
