#include "simulation/report.h"

#include <utility>

#include "console/label.h"

namespace qvaro {

void report(const Reporter& reporter, int section, std::string_view line, std::string_view text,
            RunEvent event) {
    if (reporter.recorder == nullptr) {
        printMessage(reporter.board, line, section, reporter.area);
        return;
    }
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    printMessage(reporter.board, line, section, reporter.area, [&] {
        event.text.assign(text);
        reporter.recorder->record(std::move(event));
    });
}

void show(const Reporter& reporter, const BoardLine& line) {
    report(reporter, line.section, line.label->render(line.text) + '\n', line.text, line.event);
}

}  // namespace qvaro
