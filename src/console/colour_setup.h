#pragma once
// The start-up step that decides whether colour sequences are written and, on
// a Windows console, asks the console to interpret them.

#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace qvaro {

// The environment variables that the colour decision reads, taken once at
// start-up. An unset variable is empty optional; a variable set to the empty
// text is an empty string.
struct ColourEnvironment {
    std::optional<std::string> noColor;           // NO_COLOR
    std::optional<std::string> wslDistroName;     // WSL_DISTRO_NAME
    std::optional<std::string> colorTerm;         // COLORTERM
    std::optional<std::string> forceColor;        // FORCE_COLOR
    std::optional<std::string> termProgram;       // TERM_PROGRAM
    std::optional<std::string> conEmuAnsi;        // ConEmuANSI
    std::optional<std::string> terminalEmulator;  // TERMINAL_EMULATOR
    std::optional<std::string> term;              // TERM
};

// Reads the variables from the process environment.
ColourEnvironment readColourEnvironment();

// Whether the variables point to Windows Subsystem for Linux: WSL_DISTRO_NAME
// is not empty. Only then is the kernel version text worth reading.
bool looksLikeWsl(const ColourEnvironment& env);

// Whether the console has to be switched to interpret control sequences.
// `procVersion` is the first read of "/proc/version"; it is looked at only
// when looksLikeWsl(env) holds.
bool consoleNeedsSwitching(const ColourEnvironment& env, std::optional<OsVersion> version,
                           std::string_view procVersion);

// Colour is on when NO_COLOR is unset or empty.
bool colourEnabledFor(const ColourEnvironment& env);

// Sets colourEnabled from the environment and switches the console when that
// is needed and colour is on. Runs once, before anything is written.
void setUpColourOutput();

}  // namespace qvaro
