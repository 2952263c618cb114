#include "cli/comparison_console.h"

#include <string>

#include "cli/compare_diagrams.h"
#include "cli/comparison_board.h"
#include "cli/run_outputs.h"
#include "console/centre.h"
#include "console/label.h"
#include "core/record/replay_page.h"
#include "core/story/comparison_runs.h"
#include "core/text/format.h"

namespace qvaro {

bool runComparison(const Options& options, const std::vector<MessagesQueue>& messages,
                   const Scenario* lesson, std::uint64_t storySeed, OutputWriter& files,
                   Terminal& out) {
    // The table takes the live board's place; a drawn seed is told so that
    // the comparison can be repeated.
    ComparePlan compare;
    compare.seed = storySeed;
    compare.users = options.users;
    compare.orders = options.compare;
    if (lesson) {
        compare.copies = lesson->copies;
        compare.faults = lesson->faults;
    }
    compare.recover = options.recover;
    compare.standby = options.standby;
    if (options.resendAfter) compare.resendAfter = *options.resendAfter;
    if (options.speed) {
        InfoLabel.printLine("A comparison is computed, not played: --speed " +
                                naturalNumber(*options.speed) + " changes nothing.",
                            out);
    }
    const auto runs = compareOrders(messages, compare, runInfoFor(options, messages, storySeed));
    out.write(comparisonText(runs, ConsoleWidth(out)));
    if (!options.seed)
        InfoLabel.printLine("--seed " + std::to_string(storySeed) + " repeats this comparison",
                            out);
    bool filesWritten = writeComparedDiagrams(options, runs, files, out);
    // The page holds every order compared, with a switch between them.
    if (options.html) filesWritten &= files.writeOrSay(*options.html, renderComparePage(runs), out);
    return filesWritten;
}

}  // namespace qvaro
