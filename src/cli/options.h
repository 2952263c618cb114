#pragma once
// The command line: argv turned into the options of one run, or the one line
// that says what was wrong with it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/colour_setup.h"
#include "core/scenario/order_name.h"
#include "core/scenario/run_settings.h"
#include "core/scenario/setup_values.h"
#include "core/search/search_property.h"

namespace qvaro {

inline constexpr int MinUsers = 1;
inline constexpr int MaxUsers = 9;
inline constexpr double MinSpeed = 0.01;
inline constexpr double MaxSpeed = 1000;
inline constexpr int MinDiagramWidth = 800;
inline constexpr int MaxDiagramWidth = 16000;

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::string> scenarioFile;   // -f: read the scenario instead of asking
    std::optional<std::string> saveScenario;   // -o: write the scenario before the preview
    bool yes = false;                          // -y: no confirmation question
    std::optional<std::uint64_t> seed;         // -s N
    bool seedRandom = false;                   // -s random: a seed drawn at start
    std::optional<double> speed;               // -x, when given
    int users = 3;                             // -u
    std::optional<std::string> diagram;        // SVG after the run
    std::optional<int> diagramWidth;           // pixels the diagram aims at
    std::optional<std::string> trace;          // ShiViz log after the run
    std::optional<std::string> html;           // replay page after the run
    std::optional<std::string> log;            // the run's events as lines
    bool summary = false;                      // hold-back table after the run
    std::optional<double> loss;                // probability that a copy is lost
    bool recover = false;                      // users ask for missing numbers again
    std::optional<std::int64_t> resendAfter;   // nanoseconds of scenario time
    std::vector<std::string> given;            // long names of the options given, in order
    std::optional<OrderName> order;            // --order, when given
    std::optional<StandbyKind> standby{};      // --standby: a standby and its takeover
    std::vector<OrderName> compare;            // --compare: the orders to compare; empty none
    ColourChoice colour = ColourChoice::Auto;  // --color
    std::optional<SearchProperty> find;        // --find: the property a run should break
    bool findAll = false;                      // --find all: every property (with --compare)
    bool findLosses = false;                   // --find-losses: copies may be lost

    // The seed of the story, when one was given or drawn.
    bool seeded() const { return seed.has_value(); }
    double playbackSpeed() const { return speed.value_or(1.0); }
    OrderName orderOfRun() const { return order.value_or(OrderName::Sequencer); }
};

struct UsageError {
    std::string message;  // one line, without line end
};

// Reads the arguments after the program name. Accepts -x VALUE, -xVALUE, grouped
// flags (-yf FILE), --name VALUE and --name=VALUE; "--" ends the options. A
// value is checked whole: "3x", "nan" and "1e999" are errors, not truncations.
std::variant<Options, UsageError> parseOptions(std::span<const std::string_view> args);

// Whether the long option takes a value (false for a flag such as recover).
bool optionTakesValue(std::string_view name);
// Sets the long option to the value as the command line would; what was expected
// when the value does not fit it.
std::optional<std::string> setLongOption(Options& options, std::string_view name,
                                         std::string_view value);
// The settings of the run the options hold, each given one (in `given`) with
// the command line as its source; and the settings put back into the options.
RunSettings settingsIn(const Options& options);
void putSettings(Options& options, const RunSettings& settings);

// A conflict of settings as a usage error: each setting involved named where it
// came from ("option --loss", the line "order causal" of `path`), then the same
// words as everywhere else.
UsageError settingUsageError(const SettingFault& fault, std::string_view path = {});

// Options that do not go with --compare (--order, and the outputs it replaces).
std::optional<UsageError> compareConflict(const Options& options);

// Options that do not go with --find (--compare), or that need it or a lesson.
std::optional<UsageError> findConflict(const Options& options);

// What no single option shows: options that do not go with --compare, and the
// settings' conflicts (settingsConflict). parseOptions leaves this to the caller
// when a scenario file is given, whose setup may switch recover on.
std::optional<UsageError> checkOptionsTogether(const Options& options);

// The usage text that --help prints.
std::string usageText();

// "qvaro X.Y.Z" and a line feed.
std::string versionText();

// The line a usage error prints: what was wrong and where to look.
std::string usageErrorLine(const UsageError& error);

}  // namespace qvaro
