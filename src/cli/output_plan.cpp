/*
 * Turns the output options into a flat list of files, refuses combinations in which one output
 * would destroy another file in use, and then carries out the writes. namedOutputs feeds
 * planOutputs, whose plan lists the paths that are standard output itself. OutputWriter holds back
 * the bytes for those paths until writeKept and sends the rest straight to writeFileWhole.
 */
#include "cli/output_plan.h"

#include <algorithm>

#include "cli/compare_diagrams.h"
#include "cli/output_file.h"
#include "console/label.h"

namespace qvaro {

std::vector<NamedOutput> namedOutputs(const Options& options) {
    const std::pair<const char*, const std::optional<std::string>*> all[] = {
        {"--save-scenario", &options.saveScenario},
        {"--diagram", &options.diagram},
        {"--trace", &options.trace},
        {"--html", &options.html},
        {"--log", &options.log}};
    std::vector<NamedOutput> outputs;
    for (const auto& [option, path] : all) {
        if (!*path) continue;
        // The address, not the text, picks out the diagram entry, so another option with the same
        // path is not expanded. With two orders to compare, one --diagram gives two outputs, both
        // carrying the given name in derivedFrom.
        if (path == &options.diagram && !options.compare.empty()) {
            for (const OrderName order : options.compare) {
                outputs.push_back(
                    NamedOutput{option, derivedDiagramName(**path, orderNameText(order)), **path});
            }
            continue;
        }
        outputs.push_back(NamedOutput{option, **path});
    }
    return outputs;
}

namespace {

std::string quotedPath(const std::string& path) { return "\"" + path + "\""; }

UsageError cannotWrite(const NamedOutput& output, const std::string& why) {
    return UsageError{"option " + output.option + " cannot write " + quotedPath(output.path) +
                      ": " + why};
}

}  // namespace

std::variant<OutputPlan, UsageError> planOutputs(const std::vector<NamedOutput>& outputs,
                                                 const std::optional<std::string>& scenarioFile,
                                                 FileFinder& files) {
    const FileFacts input = files.ofStandardInput();
    const FileFacts output = files.ofStandardOutput();
    std::optional<FileFacts> scenario;
    if (scenarioFile) scenario = files.ofPath(*scenarioFile);

    OutputPlan plan;
    std::vector<FileFacts> seen;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& named = outputs[i];
        if (!named.derivedFrom.empty()) {
            // The given name is examined because a name derived from a device or pipe may look
            // like an ordinary new file and pass the checks below.
            const FileFacts given = files.ofPath(named.derivedFrom);
            if (given.kind == FileKind::Device || given.kind == FileKind::Pipe ||
                sameFile(given, output)) {
                return UsageError{
                    "option " + named.option +
                    " with --compare names one file per "
                    "order after " +
                    quotedPath(named.derivedFrom) +
                    ", which is no file's name (a device, a pipe or standard output)"};
            }
        }
        const FileFacts facts = files.ofPath(named.path);
        const bool device = facts.kind == FileKind::Device;
        const bool isOutput = sameFile(facts, output);
        const bool isInput = sameFile(facts, input);

        // A device is exempt, since writing to it replaces no scenario text.
        if (scenario && !device && sameFile(facts, *scenario)) {
            // Saving over the file would drop the comment lines its author wrote.
            return cannotWrite(named, named.option == "--save-scenario"
                                          ? "it is the scenario file being read, and the saved "
                                            "scenario would lose its comment lines"
                                          : "it is the scenario file being read");
        }
        if (isInput && !device) return cannotWrite(named, "it is the program's standard input");
        // seen[j] holds the facts of outputs[j]: each earlier output either returned an error or
        // added one entry. Keep the push at the end of every pass, or the message would name the
        // wrong option.
        for (std::size_t j = 0; j < i; ++j) {
            if (!sameFile(facts, seen[j])) continue;
            // Writing twice into a device loses nothing, unless it is the
            // terminal the person reads and types on.
            const bool terminal = (isOutput && output.terminal) || (isInput && input.terminal);
            // So --trace /dev/null --log /dev/null passes, while two outputs to the terminal in
            // use are refused.
            if (device && !terminal) continue;
            return UsageError{"options " + outputs[j].option + " and " + named.option +
                              " name the same file (" + quotedPath(outputs[j].path) + " and " +
                              quotedPath(named.path) + ")"};
        }
        seen.push_back(facts);
        // The path is kept as spelled. A rename over this file would leave standard output
        // attached to the old one, so its bytes must go through the stream instead.
        if (isOutput) plan.intoStandardOutput.push_back(named.path);
    }
    return plan;
}

// Compares the path as text, so callers must pass the spelling that was planned. Success for a
// kept output means only that the bytes are stored; they are lost unless writeKept runs later.
std::optional<std::string> OutputWriter::write(const std::string& path, std::string bytes) {
    const auto& intoOutput = plan_.intoStandardOutput;
    if (std::find(intoOutput.begin(), intoOutput.end(), path) != intoOutput.end()) {
        kept_.push_back(std::move(bytes));
        return std::nullopt;
    }
    return writeFileWhole(path, bytes);
}

bool OutputWriter::writeOrSay(const std::string& path, std::string bytes, Terminal& out) {
    const auto failure = write(path, std::move(bytes));
    if (failure) ErrorLabel.printLine("Could not write " + path + ": " + *failure, out);
    return !failure;
}

// Clearing the list makes a second call write nothing.
void OutputWriter::writeKept(Terminal& out) {
    for (const std::string& bytes : kept_) writeConsole(bytes, out);
    kept_.clear();
}

}  // namespace qvaro
