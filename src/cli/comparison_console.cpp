/*
 * Carries a comparison from the options to the terminal and the files. The options, the lesson and
 * the seed are gathered into one plan, the runs are computed from it, and their table is printed
 * first. If a search was handed in, a second table follows, built by searching many runs of each
 * order for broken properties. The pictures and the page come last, and their success is the
 * result.
 */
#include "cli/comparison_console.h"

#include <string>

#include "cli/compare_diagrams.h"
#include "cli/comparison_board.h"
#include "cli/run_outputs.h"
#include "cli/search_progress.h"
#include "console/centre.h"
#include "console/label.h"
#include "core/lesson/order_laws.h"
#include "core/record/replay_page.h"
#include "core/story/comparison_runs.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// Every order compared, searched for a run that breaks each property asked.
std::string lawsText(const Options& options, std::uint64_t storySeed, const CompareSearch& search,
                     Terminal& out) {
    LawRequest request;
    request.given = settingsIn(options);
    request.seedWhenNone = storySeed;
    request.orders = options.compare;
    // A property named with --find narrows the search to that one; otherwise each order is tried
    // against the whole list.
    if (options.find) {
        request.properties = {*options.find};
    } else {
        request.properties.assign(AllSearchProperties.begin(), AllSearchProperties.end());
    }
    request.losses = options.findLosses;
    request.runsPerSearch = CompareSearchRuns;
    // The callbacks below hold this object by reference, so it has to stay alive until the search
    // returns.
    ProgressLine progress(out, search.clock);
    SearchControl control;
    control.stop = search.interrupted;
    control.progress = [&progress](std::uint64_t runs, const SearchSpace& space) {
        progress.show(runs, space);
    };
    const auto rows = searchLaws(search.lessonText, request, control,
                                 [&progress](OrderName order, SearchProperty property) {
                                     progress.searching(std::string(orderNameText(order)) + ", " +
                                                        std::string(searchPropertyName(property)));
                                 });
    // Cleared before the text goes back, because the caller prints the table to the same terminal.
    progress.clear();
    return lawTable(rows, request.properties, request.runsPerSearch);
}

}  // namespace

bool runComparison(const Options& options, const std::vector<MessagesQueue>& messages,
                   const Scenario* lesson, std::uint64_t storySeed, OutputWriter& files,
                   Terminal& out, const CompareSearch* search) {
    // The table takes the live board's place; a drawn seed is told so that
    // the comparison can be repeated.
    ComparePlan compare;
    // The same seed goes into this plan, the run information and the law search, so the number in
    // the closing --seed line stands for all of them.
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
    // Computed once: the table, the pictures and the page all read these runs and so cannot
    // disagree.
    const auto runs = compareOrders(messages, compare, runInfoFor(options, messages, storySeed));
    out.write(comparisonText(runs, ConsoleWidth(out)));
    if (search) {
        // Written apart: "\n" + std::string gives the release build a false
        // -Wrestrict.
        const std::string laws = lawsText(options, storySeed, *search, out);
        out.write("\n");
        out.write(centredBlock(laws, ConsoleWidth(out)));
    }
    if (!options.seed)
        InfoLabel.printLine("--seed " + std::to_string(storySeed) + " repeats this comparison",
                            out);
    // A failed picture does not hold back the page: &= evaluates its right side whatever the flag
    // holds, and a single failure keeps the result false.
    bool filesWritten = writeComparedDiagrams(options, runs, files, out);
    // The page holds every order compared, with a switch between them.
    if (options.html) filesWritten &= files.writeOrSay(*options.html, renderComparePage(runs), out);
    return filesWritten;
}

}  // namespace qvaro
