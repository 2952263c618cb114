#include "cli/search_progress.h"

#include "core/text/grouped.h"
#include "core/text/numbers.h"

namespace qvaro {

namespace {

constexpr std::int64_t Nanos = 1'000'000'000;
// A search that lasts longer than this shows its progress on a console.
constexpr std::int64_t QuietNanos = Nanos;
// How often the progress line is drawn again.
constexpr std::int64_t RedrawNanos = Nanos / 10;

}  // namespace

ProgressLine::ProgressLine(Terminal& out, Clock& clock)
    : out_(out), clock_(clock), start_(clock.nowNanos()), console_(out.isConsole()) {}

void ProgressLine::show(std::uint64_t runs, const SearchSpace& space) {
    if (!console_) return;
    const std::int64_t now = clock_.nowNanos();
    if (now - start_ < QuietNanos || (drawn_ && now - drawnAt_ < RedrawNanos)) return;
    drawnAt_ = now;
    drawn_ = true;
    std::string text = "\rSearching";
    if (!what_.empty()) text += " " + what_;
    text += ": " + groupedNumber(runs) + " of ";
    if (!space.fits) text += "more than ";
    text += groupedNumber(space.runs);
    text += " runs (Ctrl+C stops)\x1b[K";
    out_.write(text);
}

void ProgressLine::clear() {
    if (drawn_) out_.write("\r\x1b[K");
    drawn_ = false;
}

std::string ProgressLine::seconds() const {
    return fixedNumber(static_cast<double>(clock_.nowNanos() - start_) / Nanos, 1);
}

}  // namespace qvaro
