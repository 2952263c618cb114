#pragma once
// A lesson's text told under an order: the lesson file as `qvaro --scenario FILE`
// reads it, its setup lines in force, the story computed without waiting and
// kept as a run record. The web page and the native tools call the same code, so
// the record is the same byte for byte wherever it is made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/scenario/order_name.h"
#include "core/story/run_record.h"

namespace qvaro {

// What the lesson is told with beside its own setup lines.
struct LessonTelling {
    // The order of the story: it wins over the lesson's own order line; none
    // takes the lesson's (the sequencer without one).
    std::optional<OrderName> order;
    // The seed when the lesson holds no seed line, or "seed random": a lesson
    // told here draws nothing, so that the same text always tells one story.
    std::uint64_t seedWhenNone = 0;
};

// The record of the lesson's story, or its first fault as the program's own
// "LINE:COLUMN: expected ..." (without a file name or a line end): a fault of
// the text, a setting that needs another ("resend-after" without "recover"),
// losses or recovery under an order other than the sequencer, a sender who is
// not in the run. Delays fixed for users the run does not have are dropped.
std::variant<RunRecord, std::string> tellLesson(std::string_view text,
                                                const LessonTelling& telling);

// The lesson's record as the replay page's data (replayRecordJson with the
// page's layout of the lanes), told under the order named ("none", "fifo",
// "causal", "sequencer" or "agreed" in any letter case; empty for the lesson's
// own). `told` is false when `text` is the fault instead: tellLesson's line, or
// "expected an order: ..." for a name that is none of them.
struct LessonJson {
    bool told = false;
    std::string text;
};
LessonJson lessonRecordJson(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone = 0);

// The lesson's story as the replay page shows it, for a page that tells lessons
// itself: the record's data as lessonRecordJson gives it, and the page's pictures
// made with the same layout (the lanes' diagram and its legend, as the replay
// page holds them). When `told` is false, `data` is the fault and the pictures
// are empty.
struct LessonPage {
    bool told = false;
    std::string data;
    std::string diagram;
    std::string legend;
    std::string handles;  // the arrivals a student can point at (replayHandlesJson)
};
LessonPage lessonPage(std::string_view lesson, std::string_view orderName,
                      std::uint64_t seedWhenNone = 0);

// The files a page offers for the lesson's story, as the program writes them
// for --diagram and --html: the diagram as an SVG file, and a replay page. As
// with lessonRecordJson, `text` is the fault when `told` is false.
LessonJson lessonDiagramSvg(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone = 0);
LessonJson lessonReplayPage(std::string_view lesson, std::string_view orderName,
                            std::uint64_t seedWhenNone = 0);

}  // namespace qvaro
