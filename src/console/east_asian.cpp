/*
 * Settles whether ambiguous-width characters take two columns: setUpEastAsianMode gathers the
 * environment value and the console code page, decideEastAsianMode chooses from those inputs
 * alone, and the result is stored in the shared eastAsianMode.
 */
#include "console/east_asian.h"

#include <cstdlib>

#include "console/platform.h"
#include "console/width.h"

namespace qvaro {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a string_view must not be built from null;
    // unset and empty therefore look the same to the decision.
    return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

bool decideEastAsianMode(const EastAsianInputs& inputs) {
    if (!inputs.forced.empty()) return inputs.forced == "1";
    if (inputs.hasCodePages) {
        switch (inputs.codePage) {
            case 932:    // Japanese (Shift JIS)
            case 936:    // Simplified Chinese (GBK)
            case 949:    // Korean (Unified Hangul Code)
            case 950:    // Traditional Chinese (Big5)
            case 51932:  // Japanese (EUC-JP)
                return true;
            default:
                return false;
        }
    }
    return false;
}

void setUpEastAsianMode() {
    EastAsianInputs inputs;
    inputs.forced = environment(EastAsianEnvironmentVariable);
#if defined(_WIN32)
    inputs.hasCodePages = true;
#endif
    inputs.codePage = consoleOutputCodePage();
    eastAsianMode = decideEastAsianMode(inputs);
}

}  // namespace qvaro
