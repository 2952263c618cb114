#pragma once
// The start-up step that decides whether colour sequences are written and, on
// a Windows console, asks the console to interpret them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/style.h"
#include "console/terminal.h"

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

// What --color asks for.
enum class ColourChoice : std::uint8_t {
    Auto,    // colour on a console, none in a file or a pipe
    Always,  // colour wherever the output goes
    Never,   // no colour sequence at all
};

// What the command line says about colour.
struct ColourRequest {
    bool withOptions = false;  // the command line has an option
    ColourChoice choice = ColourChoice::Auto;
};

// Whether this run writes colour sequences. Without options, colour unless
// NO_COLOR says otherwise, whatever the output is (the program's bytes as they
// have always been). With options, --color=always and --color=never decide;
// auto colours a console and nothing else, and NO_COLOR turns it off.
bool colourWanted(const ColourEnvironment& env, const ColourRequest& request, bool outputIsConsole);

// How styled text is wrapped when it is coloured: the run without options keeps
// its doubled sequences; a run with options gives each styled line one opening
// sequence and one reset, on a console, in a pipe or in a file alike.
ColourWrap colourWrapFor(const ColourRequest& request);

// Sets colourEnabled and colourWrap for the run that writes to `out`, from the
// request and the environment, and switches the console when that is needed and colour is on.
// Runs once, before anything is written.
void setUpColourOutput(const ColourRequest& request, Terminal& out);

}  // namespace qvaro
