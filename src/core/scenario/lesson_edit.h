#pragma once
// Editing a lesson's text in place: one act (a copy's plan, an uplink's delay, a
// setup line) changes only the bytes it concerns, so the comments, blank lines,
// spacing and line ends written by hand stay as they were.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/scenario/copy_plan.h"

namespace qvaro {

// The plan of one message's copy to one user: the element for `user` in the
// message's @ field. `message` counts from 1 in the order of the text, replies
// included (the record's line); `user` is 1 to 9. Drawn empties the element.
struct CopyEdit {
    std::uint64_t message = 0;
    int user = 0;
    CopyPlan plan;
};

// The fixed random part of a user's message's uplink delay, "+D" on its sender
// field: 0 to 4 seconds, or none to have it drawn.
struct UplinkEdit {
    std::uint64_t message = 0;
    std::optional<int> extra;
};

// A setup line by its name: its value set ("" for a flag such as recover), or
// the line removed (no value).
struct SetupEdit {
    std::string name;
    std::optional<std::string> value;
};

using LessonEdit = std::variant<CopyEdit, UplinkEdit, SetupEdit>;

struct EditedLesson {
    bool edited = false;  // whether the text changed
    std::string text;     // the text after the act; the text given when it changed nothing
    std::string fault;    // why the act cannot be made; empty when it can
};

// Makes `edit` on a lesson's text. A text that does not read gives the reader's
// fault ("LINE:COLUMN: expected ...") and no edit; a setup line may still be set
// in a text whose only fault is that it holds no message yet. The edited text
// reads back to the same scenario with that one change; a setup value is not
// checked here beyond keeping its line one line, so the text may then hold a
// setup fault for the reader to name.
EditedLesson editLesson(std::string_view text, const LessonEdit& edit);

}  // namespace qvaro
