/*
 * Hands a finished text to the given terminal in one call.
 */
#include "console/terminal.h"

namespace qvaro {

void writeConsole(std::string_view text, Terminal& out) { out.write(text); }

}  // namespace qvaro
