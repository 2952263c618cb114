/*
 * Checks each requested output path on its own, then hands the whole list to planOutputs, which
 * compares the files with one another, the scenario file and the standard streams. The first
 * problem ends the check.
 */
#include "cli/output_check.h"

#include <string>
#include <vector>

#include "cli/file_identity.h"
#include "cli/output_file.h"

namespace qvaro {

std::variant<OutputPlan, UsageError> checkOutputs(const Options& options) {
    const std::vector<NamedOutput> outputs = namedOutputs(options);
    for (const NamedOutput& output : outputs) {
        // The name given for several files must itself name a file: "dd/" does not.
        const std::string& given = output.derivedFrom.empty() ? output.path : output.derivedFrom;
        if (const auto problem = checkOutputPath(given))
            return UsageError{"option " + output.option + " cannot write \"" + given +
                              "\": " + *problem};
        // Without a derived name, given is the path just checked; a derived path needs its own
        // check.
        if (given == output.path) continue;
        if (const auto problem = checkOutputPath(output.path))
            return UsageError{"option " + output.option + " cannot write \"" + output.path +
                              "\": " + *problem};
    }
    return planOutputs(outputs, options.scenarioFile, systemFiles());
}

}  // namespace qvaro
