/*
 * Draws one SVG picture per compared run. The time scale is settled from all the records before
 * the first picture is drawn, and each run is then rendered with those shared options and written
 * under a name built from the diagram option and the run's order. A failed write only clears the
 * result, so the loop goes on and the closing line names just the files that were written.
 */
#include "cli/compare_diagrams.h"

#include <algorithm>
#include <cctype>

#include "console/label.h"
#include "core/record/diagram_svg.h"

namespace qvaro {

std::string derivedDiagramName(std::string_view path, std::string_view order) {
    constexpr std::string_view Extension = ".svg";
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The name must be longer than the extension, so a file called just ".svg" counts as a stem:
    // with order fifo it becomes ".svg-fifo.svg".
    const bool svg =
        name.size() > Extension.size() &&
        std::equal(Extension.begin(), Extension.end(), name.end() - Extension.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    // Appended piece by piece: "-" + std::string gives the MinGW release build
    // a false -Wrestrict.
    const std::size_t stem = svg ? path.size() - Extension.size() : path.size();
    std::string derived(path.substr(0, stem));
    // The ending is copied from the path itself, which keeps its letter case: Run.SVG gives
    // Run-fifo.SVG.
    derived.append("-").append(order).append(svg ? path.substr(stem) : Extension);
    return derived;
}

bool writeComparedDiagrams(const Options& options, const std::vector<ComparedRun>& runs,
                           OutputWriter& files, Terminal& out) {
    if (!options.diagram) return true;
    DiagramOptions look;
    if (options.diagramWidth) look.targetWidth = *options.diagramWidth;
    look.nameOrder = true;
    std::vector<const RunRecord*> records;
    for (const ComparedRun& run : runs) records.push_back(&run.record);
    look = sharedTimeScale(records, look, false);
    bool written = true;
    std::string names;
    for (const ComparedRun& run : runs) {
        const std::string name = derivedDiagramName(*options.diagram, run.order);
        if (files.writeOrSay(name, renderDiagramSvg(run.record, look), out)) {
            names.append(names.empty() ? "" : ", ").append(name);
        } else {
            written = false;
        }
    }
    // One name was given, so the files written are named.
    if (!names.empty()) InfoLabel.printLine("Pictures written: " + names + ".", out);
    return written;
}

}  // namespace qvaro
