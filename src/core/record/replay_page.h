#pragma once
// The run as one self-contained web page that replays it: the diagram with a
// time cursor, step controls and the users' buffers at every step.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/record/comparison_table.h"
#include "core/story/run_record.h"

namespace qvaro {

// A whole HTML document that needs no other file and makes no request: style,
// script, diagram and the record (as JSON data) are all inline.
std::string renderReplayPage(const RunRecord& record);

// The same page holding the runs of one scenario under several orders, with a
// switch between them that keeps the run time: each order's record as JSON data,
// its pictures in a template of their own; the style and script once.
std::string renderComparePage(const std::vector<ComparedRun>& runs);

// The page's frame with its slots filled: `<!--qvaro:NAME-->` is replaced by the
// value for NAME (title, script-hash, style, lesson, diagram, legend, data,
// script, pictures); a slot with no value is dropped (the replay page fills no
// lesson: that is the playground's editor). Values are inserted as they are, never searched again.
struct PageSlot {
    std::string_view name;
    std::string_view value;
};
std::string fillPageSlots(std::string_view frame, std::initializer_list<PageSlot> slots);

// The text without CR: the HTML parser turns CR LF into LF inside a script, and
// a script's digest must be taken over what the browser will see, so no CR goes
// into a page.
std::string withoutCarriageReturns(std::string_view text);

}  // namespace qvaro
