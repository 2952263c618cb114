/*
 * Decides at start-up whether colour sequences are written and whether the console must be
 * switched to interpret them. setUpColourOutput takes one snapshot of the environment, sets the
 * shared colourEnabled and colourWrap from it and the request, and goes on to the console only
 * when colour is on. The decisions themselves depend only on their arguments; reading the
 * environment and switching the console happen outside them.
 */
#include "console/colour_setup.h"

#include <array>
#include <cstdlib>

#include "console/style.h"

namespace qvaro {

namespace {

// Keeps unset apart from empty, and copies the text because getenv's pointer may not outlast later
// changes to the environment.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool unsetOrEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

bool equals(const std::optional<std::string>& value, std::string_view expected) {
    return value && *value == expected;
}

// Terminals that interpret control sequences by themselves, named by TERM_PROGRAM.
constexpr std::array<std::string_view, 4> SequenceAwareTerminalPrograms = {
    "Apple_Terminal", "Terminus", "Hyper", "iTerm.app"};

// The first Windows 10 build whose console offers virtual-terminal processing is 10586.
constexpr unsigned LastBuildWithoutVirtualTerminal = 10585;

// Needs both signs; the search is case-sensitive and wants a capital M.
bool runsUnderWsl(const ColourEnvironment& env, std::string_view procVersion) {
    return looksLikeWsl(env) && procVersion.find("Microsoft") != std::string_view::npos;
}

bool terminalInterpretsSequences(const ColourEnvironment& env) {
    // Being non-empty is enough here; the value is not read, so FORCE_COLOR=0 counts too.
    if (!unsetOrEmpty(env.colorTerm) || !unsetOrEmpty(env.forceColor)) return true;
    if (env.termProgram) {
        for (const auto program : SequenceAwareTerminalPrograms) {
            if (*env.termProgram == program) return true;
        }
    }
    return equals(env.conEmuAnsi, "ON");
}

// With TERM set to "screen" this is false, and consoleNeedsSwitching goes on to its later tests.
bool jetBrainsTerminal(const ColourEnvironment& env) {
    return equals(env.terminalEmulator, "JetBrains-JediTerm") && !equals(env.term, "screen");
}

// Only the low 16 bits of the build are compared, so higher bits cannot make it look newer: 10586
// passes, 10585 does not. An unknown version counts as no support.
bool consoleHasVirtualTerminal(std::optional<OsVersion> version) {
    return version && version->major >= 10 &&
           (version->build & 0xFFFFu) > LastBuildWithoutVirtualTerminal;
}

}  // namespace

ColourEnvironment readColourEnvironment() {
    return ColourEnvironment{
        .noColor = variable("NO_COLOR"),
        .wslDistroName = variable("WSL_DISTRO_NAME"),
        .colorTerm = variable("COLORTERM"),
        .forceColor = variable("FORCE_COLOR"),
        .termProgram = variable("TERM_PROGRAM"),
        .conEmuAnsi = variable("ConEmuANSI"),
        .terminalEmulator = variable("TERMINAL_EMULATOR"),
        .term = variable("TERM"),
    };
}

bool looksLikeWsl(const ColourEnvironment& env) { return !unsetOrEmpty(env.wslDistroName); }

// The order decides: under WSL nothing is switched, and the JetBrains test must precede the next
// one, where a set COLORTERM would already answer no. The version matters only when no earlier
// test has answered.
bool consoleNeedsSwitching(const ColourEnvironment& env, std::optional<OsVersion> version,
                           std::string_view procVersion) {
    if (runsUnderWsl(env, procVersion)) return false;
    // The JetBrains terminal needs the switch whatever the other variables say.
    if (jetBrainsTerminal(env)) return true;
    if (terminalInterpretsSequences(env)) return false;
    return consoleHasVirtualTerminal(version);
}

bool colourEnabledFor(const ColourEnvironment& env) { return unsetOrEmpty(env.noColor); }

bool colourWanted(const ColourEnvironment& env, const ColourRequest& request,
                  bool outputIsConsole) {
    // Without options neither the choice nor the kind of output is looked at.
    if (!request.withOptions) return colourEnabledFor(env);
    switch (request.choice) {
        // Always returns before NO_COLOR is read, so it wins over it; only Auto reaches the last
        // line.
        case ColourChoice::Always:
            return true;
        case ColourChoice::Never:
            return false;
        case ColourChoice::Auto:
            break;
    }
    return outputIsConsole && colourEnabledFor(env);
}

ColourWrap colourWrapFor(const ColourRequest& request) {
    return request.withOptions ? ColourWrap::Once : ColourWrap::Twice;
}

void setUpColourOutput(const ColourRequest& request, Terminal& out) {
    const ColourEnvironment env = readColourEnvironment();
    // Without options the output is not asked about: its bytes stay as they were.
    colourEnabled = colourWanted(env, request, request.withOptions && out.isConsole());
    // Set before the early return, so the wrap matches the request even when colour is off.
    colourWrap = colourWrapFor(request);
    if (!colourEnabled) return;  // without colour the console mode is left alone
    // The kernel text is read only when WSL_DISTRO_NAME is not empty; otherwise runsUnderWsl is
    // false without searching it.
    const std::string procVersion = looksLikeWsl(env) ? readProcVersion() : std::string();
    if (consoleNeedsSwitching(env, osVersion(), procVersion)) enableAnsiConsole();
}

}  // namespace qvaro
