#pragma once
// The output files checked before anything runs.

#include <variant>

#include "cli/options.h"
#include "cli/output_plan.h"

namespace qvaro {

// The output files must be writable places, and none may be the scenario file,
// another output or standard input: their plan, or the usage error naming the
// first that is not.
std::variant<OutputPlan, UsageError> checkOutputs(const Options& options);

}  // namespace qvaro
