/*
 * Turns the words of a command line into one Options value or one UsageError, and supplies the
 * help, version and error texts. parseOptions looks each option up in the Specs table, whose row
 * names the reader that checks the value and stores it; setLongOption uses the same rows for a
 * caller that already has a name and a value. Checks of options against one another come after the
 * last word is read. settingsIn and putSettings carry the run's settings to and from RunSettings,
 * where a lesson's setup lines can be merged in, and settingUsageError words a conflict between
 * settings by naming where each came from.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/scenario/setup_values.h"

#ifndef QVARO_VERSION
// Used when the build does not define QVARO_VERSION itself; a definition has to be a string, since
// versionText joins it to text.
#define QVARO_VERSION "0.0.0"
#endif

namespace qvaro {

namespace {

// Like every reader here, returns nothing when the value is accepted, or else a phrase that fits
// after "expects" in an error line.
Expected readUsers(Options& o, std::string_view v) { return readUsersValue(v, o.users); }

Expected readSeed(Options& o, std::string_view v) {
    std::optional<std::uint64_t> seed;
    if (Expected expected = readSeedValue(v, seed)) return expected;
    // An accepted value that holds no number leaves seed empty, which is what turns seedRandom on.
    // Both fields are written together, so a later option replaces an earlier one fully: after
    // --seed 7 --seed random, seed is empty and seedRandom is true.
    o.seed = seed;
    o.seedRandom = !seed;
    return std::nullopt;
}

Expected readSpeed(Options& o, std::string_view v) {
    double speed = 0;
    // Both limits are themselves allowed. The message spells them out apart from MinSpeed and
    // MaxSpeed, so a change of either constant has to be made in this text and in usageText too.
    if (!readDecimalNumber(v, speed) || speed < MinSpeed || speed > MaxSpeed)
        return "a playback speed from 0.01 to 1000";
    o.speed = speed;
    return std::nullopt;
}

Expected readLoss(Options& o, std::string_view v) {
    double loss = 0;
    if (Expected expected = readLossValue(v, loss)) return expected;
    // Stored only once accepted, so a refused value leaves the field as it was. A given 0 is
    // stored as well and stays distinct from an option that was not given.
    o.loss = loss;
    return std::nullopt;
}

Expected readResendAfter(Options& o, std::string_view v) {
    std::int64_t nanos = 0;
    if (Expected expected = readResendAfterValue(v, nanos)) return expected;
    // The command line speaks of seconds, but the field holds a whole number of nanoseconds.
    o.resendAfter = nanos;
    return std::nullopt;
}

Expected readStandby(Options& o, std::string_view v) {
    StandbyKind kind = StandbyKind::Careful;
    if (Expected expected = readStandbyValue(v, kind)) return expected;
    o.standby = kind;
    return std::nullopt;
}

Expected readDiagramWidth(Options& o, std::string_view v) {
    int pixels = 0;
    // As with the speed, the limits are repeated by hand in the message and in usageText.
    if (!readWholeNumber(v, pixels) || pixels < MinDiagramWidth || pixels > MaxDiagramWidth)
        return "a width in pixels from 800 to 16000";
    o.diagramWidth = pixels;
    return std::nullopt;
}

Expected readOrder(Options& o, std::string_view v) {
    OrderName order = OrderName::Sequencer;
    if (Expected expected = readOrderValue(v, order)) return expected;
    o.order = order;
    return std::nullopt;
}

// Every order without a value, or a list of distinct orders separated by commas.
Expected readCompare(Options& o, std::string_view v) {
    // Starts afresh, so a second --compare replaces the first list and its orders do not count as
    // duplicates.
    o.compare.clear();
    if (v.empty()) {
        o.compare.assign(AllOrders.begin(), AllOrders.end());
        return std::nullopt;
    }
    const Expected expected = "a list of distinct orders such as none,fifo,sequencer";
    while (true) {
        // For "none,fifo" the comma is at 4: "none" is looked up, five characters are dropped, and
        // "fifo" remains. With no comma left, substr takes the whole rest, and the loop ends after
        // storing it.
        const std::size_t comma = v.find(',');
        const std::optional<OrderName> order = orderNamed(v.substr(0, comma));
        if (!order) return expected;
        // A repeated order is refused rather than skipped, so "fifo,none,fifo" fails at its third
        // name.
        for (const OrderName seen : o.compare)
            if (seen == *order) return expected;
        o.compare.push_back(*order);
        if (comma == std::string_view::npos) return std::nullopt;
        v.remove_prefix(comma + 1);
    }
}

Expected readFind(Options& o, std::string_view v) {
    // At most one of findAll and find is set. "all" empties find and a property name turns findAll
    // off, so --find all --find causal ends with just the causal property. A word that is neither
    // leaves both unset, and that is how the next line notices it.
    o.findAll = v == "all";
    o.find = o.findAll ? std::nullopt : searchPropertyNamed(v);
    if (!o.find && !o.findAll) return "a property: agreement, sender, causal, progress or all";
    return std::nullopt;
}

Expected readColour(Options& o, std::string_view v) {
    if (v == "auto") {
        o.colour = ColourChoice::Auto;
    } else if (v == "always") {
        o.colour = ColourChoice::Always;
    } else if (v == "never") {
        o.colour = ColourChoice::Never;
    } else {
        return "always, never or auto";
    }
    return std::nullopt;
}

Expected readFileName(std::optional<std::string>& target, std::string_view v) {
    // Refuses --log= and the like, so a file option that is set holds at least one character.
    if (v.empty()) return "a file name";
    target = std::string(v);
    return std::nullopt;
}

// One row of the option table. valueName is shown in error lines and also decides how parseOptions
// looks for a value: empty means a flag, a leading '[' means a value only after '=', and anything
// else means a required value, either after '=' or in the next word.
struct OptionSpec {
    char shortName;  // 0: long form only
    std::string_view longName;
    std::string_view valueName;  // empty: a flag
    Expected (*apply)(Options&, std::string_view);
};

// The flag rows use the comma operator to set their field and then return nothing, which means
// accepted. The last row has no names and a null apply, so the lookups must keep passing over it.
// A new option needs its row here and its lines in usageText, and more rows than the array size do
// not compile.
constexpr std::array<OptionSpec, 24> Specs{{
    {'h', "help", "",
     [](Options& o, std::string_view) -> Expected { return o.help = true, std::nullopt; }},
    {'V', "version", "",
     [](Options& o, std::string_view) -> Expected { return o.version = true, std::nullopt; }},
    {'f', "scenario", "FILE",
     [](Options& o, std::string_view v) { return readFileName(o.scenarioFile, v); }},
    {'o', "save-scenario", "FILE",
     [](Options& o, std::string_view v) { return readFileName(o.saveScenario, v); }},
    {'y', "yes", "",
     [](Options& o, std::string_view) -> Expected { return o.yes = true, std::nullopt; }},
    {'s', "seed", "N", readSeed},
    {'x', "speed", "FACTOR", readSpeed},
    {'u', "users", "N", readUsers},
    {0, "diagram", "FILE",
     [](Options& o, std::string_view v) { return readFileName(o.diagram, v); }},
    {0, "diagram-width", "PIXELS", readDiagramWidth},
    {0, "trace", "FILE", [](Options& o, std::string_view v) { return readFileName(o.trace, v); }},
    {0, "html", "FILE", [](Options& o, std::string_view v) { return readFileName(o.html, v); }},
    {0, "summary", "",
     [](Options& o, std::string_view) -> Expected { return o.summary = true, std::nullopt; }},
    {0, "loss", "P", readLoss},
    {0, "recover", "",
     [](Options& o, std::string_view) -> Expected { return o.recover = true, std::nullopt; }},
    {0, "resend-after", "SECONDS", readResendAfter},
    {0, "log", "FILE", [](Options& o, std::string_view v) { return readFileName(o.log, v); }},
    {0, "order", "NAME", readOrder},
    {0, "standby", "HOW", readStandby},
    {0, "color", "WHEN", readColour},
    // A value only after '=': "--compare FILE" leaves FILE alone.
    {0, "compare", "[=LIST]", readCompare},
    {0, "find", "PROPERTY", readFind},
    {0, "find-losses", "",
     [](Options& o, std::string_view) -> Expected { return o.findLosses = true, std::nullopt; }},
    {0, "", "", nullptr},
}};

// Names must match in full, so --sum does not stand for --summary. The test for an empty name
// keeps "--=x", whose name part is empty, from reaching the last row and its null apply.
const OptionSpec* findLong(std::string_view name) {
    for (const auto& spec : Specs)
        if (!spec.longName.empty() && spec.longName == name) return &spec;
    return nullptr;
}

// Rows without a short form hold 0, which must not match a zero character in the argument.
const OptionSpec* findShort(char name) {
    for (const auto& spec : Specs)
        if (spec.shortName != 0 && spec.shortName == name) return &spec;
    return nullptr;
}

// A value as it may be quoted in an error line: printable ASCII as it is,
// everything else as \xNN, and long values cut.
std::string quoted(std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out("\"");
    // Counts bytes of the value, not characters of the result: an escaped byte takes four
    // characters, so the quoted text can be longer than 60.
    const std::size_t shown = value.size() > 60 ? 60 : value.size();
    for (std::size_t i = 0; i < shown; ++i) {
        // Without the cast, a byte above 0x7f could be negative where char is signed, and would
        // index outside Hex.
        const auto c = static_cast<unsigned char>(value[i]);
        // The quote and the backslash are escaped too, so the closing quote and each \x in the
        // result are unambiguous. A quote in the value, byte 0x22, comes out as \x22: the high
        // half gives the first 2 and the low half the second.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
    if (shown < value.size()) out += "...";
    out.push_back('"');
    return out;
}

std::string displayName(const OptionSpec& spec) {
    std::string name("--");
    name.append(spec.longName);
    return name;
}

// For --speed 0 this gives: option --speed expects a playback speed from 0.01 to 1000, not "0".
// The long name is used even when the short form was typed.
UsageError badValue(const OptionSpec& spec, std::string_view value, const std::string& expected) {
    return UsageError{"option " + displayName(spec) + " expects " + expected + ", not " +
                      quoted(value)};
}

// Shows the row's valueName, so a command line that ends in --seed is told that the option expects
// N after it.
UsageError missingValue(const OptionSpec& spec) {
    return UsageError{"option " + displayName(spec) + " expects " + std::string(spec.valueName) +
                      " after it"};
}

}  // namespace

// Also true for compare, whose value is optional, because its valueName is not empty; an unknown
// name gives false.
bool optionTakesValue(std::string_view name) {
    const OptionSpec* spec = findLong(name);
    return spec != nullptr && !spec->valueName.empty();
}

std::optional<std::string> setLongOption(Options& options, std::string_view name,
                                         std::string_view value) {
    const OptionSpec* spec = findLong(name);
    if (spec == nullptr) return "a known option";
    // Goes straight to the reader and does not add the name to options.given, so settingsIn will
    // not count this setting as given on the command line. For a flag the value is ignored.
    return spec->apply(options, value);
}

RunSettings settingsIn(const Options& options) {
    RunSettings settings;
    settings.seed = options.seed;
    settings.seedRandom = options.seedRandom;
    settings.users = options.users;
    settings.loss = options.loss;
    settings.recover = options.recover;
    settings.resendAfter = options.resendAfter;
    settings.order = options.order;
    settings.standby = options.standby;
    // Only whether a comparison was asked for is passed on; the list of orders stays in Options.
    settings.compare = !options.compare.empty();
    for (const std::string& name : options.given) {
        // given also holds options that are not run settings, such as html, and these have no
        // source to mark. The mark is what lets an error line name the option instead of a line of
        // the lesson.
        if (isSetupOption(name)) settings.sourceOf(name).from = SettingSource::From::Given;
    }
    return settings;
}

// The way back from settingsIn. The compare list and the given names are left alone, so a later
// settingsIn still marks just the options of the command line as given, even when a lesson has
// supplied other values.
void putSettings(Options& options, const RunSettings& settings) {
    options.seed = settings.seed;
    options.seedRandom = settings.seedRandom;
    options.users = settings.users;
    options.loss = settings.loss;
    options.recover = settings.recover;
    options.resendAfter = settings.resendAfter;
    options.order = settings.order;
    options.standby = settings.standby;
}

namespace {

std::string sourceName(std::string_view name, const SettingSource& source, std::string_view path) {
    if (source.from == SettingSource::From::Given) return "option --" + std::string(name);
    // A setting from the lesson without a text of its own comes from an x in an @ field, so its
    // line number is named instead of a quoted setup line.
    if (source.text.empty()) {
        return "the lost copy (x) on line " + std::to_string(source.line) + " of " +
               std::string(path);
    }
    return "the line \"" + source.text + "\" of " + std::string(path);
}

}  // namespace

UsageError settingUsageError(const SettingFault& fault, std::string_view path) {
    std::string named = sourceName(fault.subjectName, fault.subject, path);
    // The second setting is named only when somebody chose it; a default has no option or line to
    // point at. A clash of --loss with a lesson's order line would read: option --loss with the
    // line "order fifo" of lesson.txt, then a colon and what was expected.
    if (fault.other.from != SettingSource::From::Default)
        named += " with " + sourceName(fault.otherName, fault.other, path);
    return UsageError{named + ": " + fault.expected};
}

std::optional<UsageError> compareConflict(const Options& options) {
    // Tests whether --order was given at all, so it is refused even when it names an order that is
    // also in the list.
    if (!options.compare.empty() && options.order)
        return UsageError{"option --compare runs every order it names: leave out --order"};
    if (!options.compare.empty()) {
        // --diagram draws one picture per order; --html writes one page of them all.
        const std::pair<const char*, bool> outputs[] = {{"--trace", options.trace.has_value()},
                                                        {"--summary", options.summary},
                                                        {"--log", options.log.has_value()}};
        // Stops at the first output that was given, so --trace with --log is reported for --trace
        // alone.
        for (const auto& [name, given] : outputs) {
            if (given)
                return UsageError{std::string("option --compare prints its table in place of the "
                                              "run's outputs: leave out ") +
                                  name};
        }
    }
    return std::nullopt;
}

std::optional<UsageError> findConflict(const Options& options) {
    const bool finds = options.find || options.findAll;
    // Checked before the early return below, which would otherwise let --find-losses pass without
    // a search.
    if (options.findLosses && !finds)
        return UsageError{"option --find-losses needs --find PROPERTY"};
    if (!finds) return std::nullopt;
    if (!options.scenarioFile)
        return UsageError{"option --find searches the runs of a lesson: give it --scenario FILE"};
    // --find all leaves options.find empty, and a search on its own needs one property; the
    // comparison is what can answer for all of them.
    if (options.findAll && options.compare.empty())
        return UsageError{"option --find all answers for every order: give it --compare"};
    return std::nullopt;
}

std::optional<UsageError> checkOptionsTogether(const Options& options) {
    // Comes first so that --compare with --order gets its own message, whatever settingsConflict
    // would say about the same options.
    if (auto error = compareConflict(options)) return error;
    if (auto fault = settingsConflict(settingsIn(options))) return settingUsageError(*fault);
    return std::nullopt;
}

// Reads the words from left to right and stops at the first fault, so one error is reported at a
// time and no half-filled Options is returned.
std::variant<Options, UsageError> parseOptions(std::span<const std::string_view> args) {
    Options options;
    auto apply = [&](const OptionSpec& spec, std::string_view value) -> std::optional<UsageError> {
        // Records the long name for short forms too: -s 7 adds "seed", the name that settingsIn
        // looks for.
        options.given.emplace_back(spec.longName);
        if (Expected expected = spec.apply(options, value)) return badValue(spec, value, *expected);
        return std::nullopt;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Nothing may follow "--", as there are no positional arguments; alone at the end it is
        // accepted.
        if (arg == "--") {
            if (i + 1 < args.size())
                return UsageError{"unexpected argument " + quoted(args[i + 1]) +
                                  ": the scenario file is given with --scenario FILE"};
            break;
        }
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            const std::string_view body = arg.substr(2);
            // Splits at the first '=', so --log=a=b gives the file name a=b. Without one, eq is
            // npos and substr takes the whole body as the name.
            const std::size_t eq = body.find('=');
            const std::string_view name = body.substr(0, eq);
            const OptionSpec* spec = findLong(name);
            if (spec == nullptr)
                return UsageError{"unknown option " + quoted("--" + std::string(name))};
            std::string_view value;
            if (spec->valueName.starts_with("[")) {
                if (eq != std::string_view::npos) value = body.substr(eq + 1);
                // A bare --compare and --compare= would both pass an empty value, which
                // readCompare takes as every order. The second is refused here, so that a
                // forgotten list does not silently run them all.
                if (eq != std::string_view::npos && value.empty())
                    return badValue(*spec, value, "a list of orders after '='");
            } else if (spec->valueName.empty()) {
                if (eq != std::string_view::npos)
                    return UsageError{"option " + displayName(*spec) + " takes no value"};
            } else if (eq != std::string_view::npos) {
                value = body.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like, so --log --yes writes to a file
                // named --yes. Advancing i keeps the word from being read again as an option.
                value = args[++i];
            } else {
                return missingValue(*spec);
            }
            if (auto error = apply(*spec, value)) return *error;
            continue;
        }
        // A lone "-" is too short to be an option and falls through to the unexpected-argument
        // error below.
        if (arg.size() > 1 && arg[0] == '-') {
            // One or more short flags; a short option with a value takes the rest
            // of the word, or else the next argument.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionSpec* spec = findShort(arg[k]);
                if (spec == nullptr)
                    return UsageError{"unknown option " + quoted(std::string("-") + arg[k])};
                if (spec->valueName.empty()) {
                    // A flag lets the loop go on to the next letter, so -yu5 first sets yes and
                    // then reads 5 as the number of users.
                    if (auto error = apply(*spec, {})) return *error;
                    continue;
                }
                std::string_view value;
                if (k + 1 < arg.size()) {
                    // The rest is taken as it stands: -s7 gives "7", but -s=7 gives "=7", since
                    // '=' has no special meaning in the short form.
                    value = arg.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return missingValue(*spec);
                }
                if (auto error = apply(*spec, value)) return *error;
                // The value has used up the rest of this word, so its characters must not be read
                // as more flags.
                break;
            }
            continue;
        }
        // "--compare causal": the list goes after '=', where it cannot be a file.
        Options scratch;
        // Tries the word as a list on a throwaway Options, just to choose the more helpful
        // message; both paths end in an error.
        if (i > 0 && args[i - 1] == "--compare" && !readCompare(scratch, arg)) {
            return UsageError{"unexpected argument " + quoted(arg) +
                              ": to compare only some orders, write --compare=" + std::string(arg)};
        }
        return UsageError{"unexpected argument " + quoted(arg) +
                          ": the scenario file is given with --scenario FILE"};
    }
    // With a scenario file, its setup lines can still fill in settings that the command line
    // leaves out, so the settings in force are not known yet and this check is left for after the
    // file is read.
    if (!options.scenarioFile) {
        if (auto error = checkOptionsTogether(options)) return *error;
    }
    if (options.diagramWidth && !options.diagram)
        return UsageError{"option --diagram-width needs --diagram"};
    // Made with or without a scenario file, since it depends on nothing that the file's settings
    // can change.
    if (auto error = findConflict(options)) return *error;
    return options;
}

// Adds the program name, the hint and the line break, so a UsageError message should carry none of
// these.
std::string usageErrorLine(const UsageError& error) {
    return "qvaro: " + error.message + " (try 'qvaro --help')\n";
}

std::string versionText() { return std::string("qvaro ") + QVARO_VERSION + "\n"; }

// The text is printed as laid out here, line breaks and indentation included, and ends at the
// first closing parenthesis followed by a quote, so that pair must not occur inside it. Its
// ranges, defaults and limits are plain text that nothing checks against the code: the 2,000,000
// runs, for example, have to follow ConsoleSearchRuns in find_console.cpp.
std::string usageText() {
    return R"(Usage: qvaro [OPTION]...
Shows, live on the console, how a sequencer gives every message one global
number and how each user displays the messages strictly in that order, holding
early copies back until the gaps before them are filled. Without options it
asks for a scenario (message types and words), shows it as a timeline, asks for
confirmation and replays it at the pauses you took.

Scenario:
  -f, --scenario FILE       read the scenario from FILE instead of asking for it
                            (one message a line:
                            [re N] PAUSE [SENDER] TYPE [WORD] [@D1,D2,...],
                            SENDER main or u1 to u9, 're N' a reply sent PAUSE
                            after its sender displays message N; first, setup
                            lines such as 'seed 7' or 'users 5', which the
                            command line overrides)
  -o, --save-scenario FILE  write the scenario to FILE before the timeline
  -y, --yes                 start the run without the confirmation question

Run:
  -s, --seed N|random       fix the random part of every delay by N (0 to
                            18446744073709551615): the same scenario and seed
                            give the same story at every speed; 'random' draws
                            a seed from 1 to 99999 and prints it after the run
                            (default: none, delays drawn from the clock)
  -x, --speed FACTOR        play pauses and delays FACTOR times faster, from
                            0.01 to 1000 (default 1)
  -u, --users N             number of users, 1 to 9 (default 3)
      --log FILE            write each event of the run to FILE as a line,
                            TITLE | LABEL | TEXT, without colour
      --color WHEN          colour the output: auto (on a terminal, not in a
                            file or a pipe; the default), always or never

Losses:
      --loss P              lose each copy with probability P, 0 <= P < 1
                            (default 0; an 'x' in a scenario's @ field loses
                            that one copy)
      --recover             users ask the sequencer to resend missing numbers
      --resend-after SECONDS  how long a user waits for a missing number before
                            asking, in scenario seconds, 0.1 to 86400
                            (default 14)

Orders of delivery:
      --order NAME          how messages reach the displays: sequencer (the
                            default), none, fifo (each sender's order),
                            causal (vector timestamps) or agreed (proposals
                            and final priorities, no sequencer); losses only
                            with sequencer
      --standby HOW         a standby beside the sequencer takes over when it
                            crashes: careful (the users report what they
                            hold first, so no number is given twice) or
                            careless (it numbers on from what it saw itself);
                            with sequencer only
      --compare[=LIST]      compute the scenario under every order (or those
                            of LIST, such as none,fifo,sequencer) without
                            waiting and print one table in place of the board
                            (with --html, one page of them all)

Searching the runs of a lesson:
      --find PROPERTY       search the delays of the lesson's copies and
                            uplinks (0 to 4 s each, as @ fields and +D fix
                            them) for a run that breaks PROPERTY: agreement,
                            sender (each sender's order), causal or progress;
                            nearest first, by the number of delays changed
                            from the lesson's own draw, at most 2,000,000
                            runs. Prints what it found and the lesson with
                            those delays, or that none exists, or how far it
                            got; the outputs below describe the run found.
                            Needs --scenario; Ctrl+C stops the search.
                            With --compare: beside the table, whether any
                            run breaks PROPERTY under each order (all: every
                            property), each search at most 5,000 runs
      --find-losses         the search may also lose copies (sequencer only)

After the run:
      --summary             print a per-user table of held-back copies
      --diagram FILE.svg    write a space-time diagram of the run (SVG)
      --diagram-width PIXELS  the width the diagram aims at, 800 to 16000
                            (default 1920; a long run grows wider)
      --trace FILE          write a ShiViz log of the run with vector clocks
      --html FILE           write a web page that replays the run step by step

  -h, --help                show this text and exit
  -V, --version             show the version and exit

Exit status: 0 when the run is over or the scenario was declined, 1 when an
output file could not be written, 2 for a usage or scenario-file error. With
--find: 0 when a run that breaks the property was found, 1 when none was
(or an output file could not be written), 2 for a usage or scenario-file error;
--compare --find answers as --compare does.

Examples:
  qvaro
  qvaro --scenario examples/overtaken-video.txt --seed 7 --speed 5 --yes
  qvaro -f lesson.txt -s random -u 5 --summary --diagram run.svg --html run.html
  qvaro --scenario examples/question-answer.txt --order causal --find agreement
)";
}

}  // namespace qvaro
