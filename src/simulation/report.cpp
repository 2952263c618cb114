/*
 * Carries a task's line to the board, the log and the recorder: show picks the label from the
 * line's kind, and report renders the text and gives printMessage a callback that logs and records
 * it.
 */
#include "simulation/report.h"

#include <utility>

#include "core/story/sender.h"
#include "core/story/sequencer.h"

namespace qvaro {

std::string logTitle(int section) {
    if (section == MainSection) return "Main";
    if (section == SequencerSection) return "Sequencer";
    if (section == StandbySection) return "Standby";
    // User 1 has the section right after SequencerSection, so the difference is the user's number.
    return "User " + std::to_string(section - SequencerSection);
}

void report(const Reporter& reporter, int section, const LabelPrinter& label, std::string_view text,
            RunEvent event) {
    // Drops at most one line end, so the board line ends in exactly one and the logged and
    // recorded text in none.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string line = label.render(text);
    line.push_back('\n');
    printMessage(reporter.board, line, section, reporter.area, [&] {
        // Once the final board is written, it stays the last thing written.
        if (reporter.log != nullptr && !reporter.area.finalWritten())
            reporter.log->line(logTitle(section), label, text);
        // Recording, unlike logging, does not stop once the final board is written.
        if (reporter.recorder == nullptr) return;
        event.text.assign(text);
        reporter.recorder->record(std::move(event));
    });
}

void show(const Reporter& reporter, const BoardLine& line) {
    report(reporter, line.section, labelFor(line.kind), line.text, line.event);
}

}  // namespace qvaro
