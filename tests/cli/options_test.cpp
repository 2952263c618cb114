/*
 * Feeds parseOptions lists of arguments, with no program name in front, and checks the Options or
 * the UsageError that comes back. Accepted lines are checked field by field, refused ones mostly
 * by their whole message, which errorOf extracts. The tables hold one command line per row, so a
 * new option needs rows for the ends of its range, its refusals and its conflicts, besides its
 * name in the usage text. The tests share no state and can run in any order.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvaro {
namespace {

// Takes the vector by value so that a test can write the arguments as a braced list. The views
// point at string literals, which outlive the call.
std::variant<Options, UsageError> parse(std::vector<std::string_view> args) {
    return parseOptions(args);
}

// An accepted command line gives "(no error)" instead of an exception from std::get, so a missing
// refusal shows up as an ordinary mismatch of two texts.
std::string errorOf(std::vector<std::string_view> args) {
    const auto result = parse(std::move(args));
    if (const auto* error = std::get_if<UsageError>(&result)) return error->message;
    return "(no error)";
}

TEST(Options, NoArgumentsMeanTheDefaultRun) {
    const Options o = std::get<Options>(parse({}));
    EXPECT_FALSE(o.help || o.version || o.yes || o.summary || o.recover || o.seedRandom);
    // An optional in a condition tells whether it holds a value, not what the value is: a seed of
    // 0 given by hand would count as set here.
    EXPECT_FALSE(o.scenarioFile || o.saveScenario || o.seed || o.speed || o.diagram || o.trace ||
                 o.html || o.loss || o.resendAfter);
    EXPECT_EQ(o.users, 3);
    // The speed itself stays empty, as checked above, and playbackSpeed() supplies 1.0. That keeps
    // a speed nobody gave apart from --speed 1.
    EXPECT_EQ(o.playbackSpeed(), 1.0);
}

// Every spelling must end in the same five values. In a group, a letter that takes a value ends
// it: "-ys7" is -y, then -s with 7 attached, while "-yf" leaves nothing after f, so the next
// argument, a.txt, becomes its value. In the last row --users 9 is overridden by -u 5, although
// one is the long form and the other the short.
TEST(Options, ShortLongAttachedAndGroupedFormsReadAlike) {
    const std::vector<std::vector<std::string_view>> spellings = {
        {"-f", "a.txt", "-y", "-s", "7", "-x", "2.5", "-u", "5"},
        {"--scenario", "a.txt", "--yes", "--seed", "7", "--speed", "2.5", "--users", "5"},
        {"--scenario=a.txt", "--yes", "--seed=7", "--speed=2.5", "--users=5"},
        {"-fa.txt", "-ys7", "-x2.5", "-u5"},
        {"-yf", "a.txt", "-s", "7", "-x", "2.5", "-u", "5"},
        {"--users", "9", "-u", "5", "-yf", "a.txt", "-s7", "--speed", "2.5"},  // the last wins
    };
    for (const auto& args : spellings) {
        const auto result = parse(args);
        ASSERT_TRUE(std::holds_alternative<Options>(result)) << args[0];
        const Options& o = std::get<Options>(result);
        EXPECT_EQ(o.scenarioFile, "a.txt");
        EXPECT_TRUE(o.yes);
        EXPECT_EQ(o.seed, 7u);
        EXPECT_EQ(o.speed, 2.5);
        EXPECT_EQ(o.users, 5);
    }
}

TEST(Options, ValuesAtTheEndsOfTheirRanges) {
    // The lambdas capture nothing, so they convert to a plain function pointer. A field that is an
    // optional equals a number only when it holds one, so o.seed == 0u also proves that the seed
    // was set.
    struct Case {
        std::vector<std::string_view> args;
        bool (*check)(const Options&);
    };
    // Both ends of a range are accepted: 18446744073709551615 is the largest unsigned 64-bit
    // number, and 0.999 is a loss just under the excluded 1. A resend timeout is given in seconds
    // and kept in nanoseconds, so 0.1 becomes 100'000'000 and 2.5 becomes 2'500'000'000. "--seed
    // random" sets seedRandom and leaves seed empty, and a lone "--" is accepted and changes
    // nothing.
    const Case cases[] = {
        {{"--seed", "0"}, [](const Options& o) { return o.seed == 0u; }},
        {{"--seed", "18446744073709551615"},
         [](const Options& o) { return o.seed == 18446744073709551615u; }},
        {{"--seed", "random"}, [](const Options& o) { return o.seedRandom && !o.seed; }},
        {{"--speed", "0.01"}, [](const Options& o) { return o.speed == 0.01; }},
        {{"--speed", "1000"}, [](const Options& o) { return o.speed == 1000.0; }},
        {{"--speed", "1e3"}, [](const Options& o) { return o.speed == 1000.0; }},
        {{"--users", "1"}, [](const Options& o) { return o.users == 1; }},
        {{"--users", "9"}, [](const Options& o) { return o.users == 9; }},
        {{"--loss", "0"}, [](const Options& o) { return o.loss == 0.0; }},
        {{"--loss", "0.999"}, [](const Options& o) { return o.loss == 0.999; }},
        {{"--recover", "--resend-after", "0.1"},
         [](const Options& o) { return o.resendAfter == 100'000'000; }},
        {{"--recover", "--resend-after", "2.5"},
         [](const Options& o) { return o.recover && o.resendAfter == 2'500'000'000; }},
        // Recovery is compared on the sequencer's row.
        {{"--compare", "--recover"},
         [](const Options& o) { return o.recover && o.compare.size() == 5; }},
        {{"--diagram", "d.svg", "--trace", "t.log", "--html", "p.html", "--summary"},
         [](const Options& o) {
             // The three outputs and the summary may be asked for together; none excludes another.
             return o.diagram == "d.svg" && o.trace == "t.log" && o.html == "p.html" && o.summary;
         }},
        {{"--diagram", "d.svg", "--diagram-width", "800"},
         [](const Options& o) { return o.diagramWidth == 800; }},
        {{"--diagram-width=16000", "--diagram", "d.svg"},
         [](const Options& o) { return o.diagramWidth == 16000; }},
        {{"-o", "-"}, [](const Options& o) { return o.saveScenario == "-"; }},
        {{"--"}, [](const Options& o) { return !o.yes; }},
        {{"-h"}, [](const Options& o) { return o.help; }},
        {{"-V"}, [](const Options& o) { return o.version; }},
    };
    for (const Case& c : cases) {
        const auto result = parse(c.args);
        // ASSERT ends the test on a refused line, before std::get<Options> below could throw. The
        // UsageError is read only in that case, since the streamed text is evaluated on failure
        // alone.
        ASSERT_TRUE(std::holds_alternative<Options>(result))
            << c.args[0] << ": " << std::get<UsageError>(result).message;
        EXPECT_TRUE(c.check(std::get<Options>(result))) << c.args[0] << " " << c.args.back();
    }
}

// Values just outside a range are refused: 18446744073709551616 is one more than 64 bits hold, and
// 0.099999999 s is one nanosecond short of the smallest timeout. The whole text must be a number,
// so a leading blank, a trailing letter, a plus sign, a hexadecimal form or a decimal comma is
// refused too, as are nan, inf and 1e999, which is beyond a double.
TEST(Options, UsageErrorsNameTheOptionAndWhatWasExpected) {
    // A message uses the long name even when the short one was typed: "-s" alone is reported as
    // --seed. In a group only the letter at fault is named, so "-yq" gives "-q". After "--" even
    // "-y" is a plain argument. A missing value ("--scenario") and an empty one ("--scenario=")
    // have messages of their own. The escape character in the last row must come back as the
    // visible text \x1b, so that an error line cannot change the terminal's colours.
    const struct {
        std::vector<std::string_view> args;
        const char* message;
    } cases[] = {
        {{"--users", "3x"},
         "option --users expects a whole number of users from 1 to 9, not \"3x\""},
        {{"--users", "0"}, "option --users expects a whole number of users from 1 to 9, not \"0\""},
        {{"--users", "10"},
         "option --users expects a whole number of users from 1 to 9, not \"10\""},
        {{"--users", " 3"},
         "option --users expects a whole number of users from 1 to 9, not \" 3\""},
        {{"--speed", "nan"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"nan\""},
        {{"--speed", "inf"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"inf\""},
        {{"--speed", "1e999"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"1e999\""},
        {{"--speed", "0.009"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"0.009\""},
        {{"--speed", "-1"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"-1\""},
        {{"--speed", "0x10"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"0x10\""},
        {{"--speed", "2,5"},
         "option --speed expects a playback speed from 0.01 to 1000, not \"2,5\""},
        {{"--seed", "-1"},
         "option --seed expects a whole number from 0 to 18446744073709551615, or \"random\", "
         "not \"-1\""},
        {{"--seed", "18446744073709551616"},
         "option --seed expects a whole number from 0 to 18446744073709551615, or \"random\", "
         "not \"18446744073709551616\""},
        {{"--seed", "+7"},
         "option --seed expects a whole number from 0 to 18446744073709551615, or \"random\", "
         "not \"+7\""},
        {{"--loss", "1"},
         "option --loss expects a probability of loss from 0 up to, not including, 1, not \"1\""},
        {{"--resend-after", "0", "--recover"},
         "option --resend-after expects a timeout in seconds from 0.1 to 86400, not \"0\""},
        {{"--resend-after", "0.099999999", "--recover"},
         "option --resend-after expects a timeout in seconds from 0.1 to 86400, not "
         "\"0.099999999\""},
        {{"--resend-after", "86400.5", "--recover"},
         "option --resend-after expects a timeout in seconds from 0.1 to 86400, not \"86400.5\""},
        {{"--resend-after", "5"},
         "option --resend-after: expected recover with resend-after: only a user who recovers "
         "asks again for a copy"},
        {{"--diagram", "d.svg", "--diagram-width", "799"},
         "option --diagram-width expects a width in pixels from 800 to 16000, not \"799\""},
        {{"--diagram", "d.svg", "--diagram-width", "16001"},
         "option --diagram-width expects a width in pixels from 800 to 16000, not \"16001\""},
        {{"--diagram", "d.svg", "--diagram-width", "1920.5"},
         "option --diagram-width expects a width in pixels from 800 to 16000, not \"1920.5\""},
        {{"--diagram-width", "1920"}, "option --diagram-width needs --diagram"},
        {{"--scenario"}, "option --scenario expects FILE after it"},
        {{"-s"}, "option --seed expects N after it"},
        {{"--scenario="}, "option --scenario expects a file name, not \"\""},
        {{"--yes=1"}, "option --yes takes no value"},
        {{"--colour"}, "unknown option \"--colour\""},
        {{"--users5"}, "unknown option \"--users5\""},
        {{"-q"}, "unknown option \"-q\""},
        {{"-yq"}, "unknown option \"-q\""},
        {{"lesson.txt"},
         "unexpected argument \"lesson.txt\": the scenario file is given with --scenario FILE"},
        {{"--", "-y"},
         "unexpected argument \"-y\": the scenario file is given with --scenario FILE"},
        {{"--order", "total"},
         "option --order expects an order: none, fifo, causal, sequencer or agreed, not "
         "\"total\""},
        {{"--order", "agreed", "--loss", "0.1"},
         "option --loss with option --order: expected a loss of 0 with order agreed: losses and "
         "recovery are shown with the sequencer only"},
        {{"--order", "none", "--recover"},
         "option --recover with option --order: expected no recover with order none: losses and "
         "recovery are shown with the sequencer only"},
        {{"--compare=sequencer", "--loss", "0.2"},
         "option --loss with option --compare: expected a loss of 0 in a comparison of orders: "
         "losses and recovery are shown with the sequencer only, in a run of its own"},
        // The list of a comparison goes after '=': a word after --compare is no file.
        {{"--compare", "causal"},
         "unexpected argument \"causal\": to compare only some orders, write --compare=causal"},
        {{"--compare", "causal,fifo"},
         "unexpected argument \"causal,fifo\": to compare only some orders, write "
         "--compare=causal,fifo"},
        {{"--compare", "lesson.txt"},
         "unexpected argument \"lesson.txt\": the scenario file is given with --scenario FILE"},
        {{"--compare", "--order", "fifo"},
         "option --compare runs every order it names: leave out --order"},
        {{"--compare=none,none"},
         "option --compare expects a list of distinct orders such as none,fifo,sequencer, not "
         "\"none,none\""},
        {{"--compare=none,"},
         "option --compare expects a list of distinct orders such as none,fifo,sequencer, not "
         "\"none,\""},
        {{"--compare="}, "option --compare expects a list of orders after '=', not \"\""},
        {{"--compare", "--trace", "t.log"},
         "option --compare prints its table in place of the run's outputs: leave out --trace"},
        {{"--compare", "--log", "run.log"},
         "option --compare prints its table in place of the run's outputs: leave out --log"},
        {{"--users", "\x1b[31m"},
         "option --users expects a whole number of users from 1 to 9, not \"\\x1b[31m\""},
    };
    // The whole message is compared, so changing a word in the parser means changing it in this
    // table.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.args), c.message) << c.args[0];
}

TEST(Options, OrdersByNameAndComparisonsAsAListAfterTheEqualsSign) {
    // Hides the helper of the same name and unwraps the Options at once. A refused line makes
    // std::get throw, which gtest reports as a failure of this test.
    const auto parse = [](std::vector<std::string_view> args) {
        return std::get<Options>(parseOptions(args));
    };
    // order stays empty unless it is given; orderOfRun() then falls back to the sequencer.
    EXPECT_EQ(parse({}).orderOfRun(), OrderName::Sequencer);
    // Capitals do not matter in the name of an order.
    EXPECT_EQ(parse({"--order", "Causal"}).order, OrderName::Causal);
    EXPECT_EQ(parse({"--order=agreed"}).order, OrderName::Agreed);
    // With no list, the comparison covers every order, in the sequence of AllOrders.
    EXPECT_EQ(parse({"--compare"}).compare,
              std::vector<OrderName>(AllOrders.begin(), AllOrders.end()));
    // A list keeps the sequence it was written in: sequencer stays ahead of none, although
    // AllOrders has them the other way round.
    EXPECT_EQ(parse({"--compare=sequencer,none"}).compare,
              (std::vector<OrderName>{OrderName::Sequencer, OrderName::None}));
    // Without '=' the next argument is not a list.
    EXPECT_TRUE(std::holds_alternative<UsageError>(
        parseOptions(std::vector<std::string_view>{"--compare", "none"})));
}

// The standby depends on the order of the run, not on --order being written: careful is accepted
// alone because the default order is the sequencer, careless beside an explicit sequencer, and
// causal is refused.
TEST(Options, AStandbyTakesOverCarefullyOrCarelesslyBesideTheSequencerOnly) {
    const auto parse = [](std::vector<std::string_view> args) {
        return std::get<Options>(parseOptions(args));
    };
    EXPECT_FALSE(parse({}).standby.has_value());
    EXPECT_EQ(parse({"--standby", "careful"}).standby, StandbyKind::Careful);
    EXPECT_EQ(parse({"--standby=Careless", "--order", "sequencer"}).standby, StandbyKind::Careless);
    // A wrong word and a missing one are told apart: the first is quoted back, the second is asked
    // for under the placeholder HOW.
    EXPECT_EQ(errorOf({"--standby", "lazy"}),
              "option --standby expects a takeover: careful or careless, not \"lazy\"");
    EXPECT_EQ(errorOf({"--standby"}), "option --standby expects HOW after it");
    EXPECT_EQ(errorOf({"--order", "causal", "--standby", "careful"}),
              "option --standby with option --order: expected no standby with order causal: a "
              "standby takes over from the sequencer only");
}

// Unlike the names of orders, standbys and properties, the three words must be in small letters:
// "Always" is refused where "Causal" and "Careless" are taken.
TEST(Options, ColorTakesAWhenInEitherSpellingAndNothingElse) {
    struct Case {
        std::vector<std::string_view> args;
        ColourChoice expected;
    };
    // The first row gives no colour at all and so checks the default, Auto.
    const Case cases[] = {
        {{"--yes"}, ColourChoice::Auto},
        {{"--color=always"}, ColourChoice::Always},
        {{"--color", "always"}, ColourChoice::Always},
        {{"--color=never"}, ColourChoice::Never},
        {{"--color", "never", "-y"}, ColourChoice::Never},
        {{"--color=never", "--color=auto"}, ColourChoice::Auto},  // the last wins
    };
    for (const Case& c : cases) {
        const auto result = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<Options>(result)) << c.args[0];
        EXPECT_EQ(std::get<Options>(result).colour, c.expected) << c.args.back();
    }
    // The empty text is a value that was given, so it is quoted as \"\"; only when nothing follows
    // the option does the message ask for WHEN, as checked after the loop.
    for (const std::string_view bad : {"Always", "yes", "", "always,never", "1"}) {
        EXPECT_EQ(errorOf({"--color", bad}),
                  "option --color expects always, never or auto, not \"" + std::string(bad) + "\"");
    }
    EXPECT_EQ(errorOf({"--color"}), "option --color expects WHEN after it");
}

// --find takes a property and a lesson; --find-losses only goes with it; every
// property at once only in a comparison.
TEST(Options, FindTakesAPropertyAndALesson) {
    // No order is given here, so the run is the sequencer's, the one order that allows losses.
    const auto found = parse({"--scenario", "f.txt", "--find", "Causal", "--find-losses"});
    ASSERT_TRUE(std::holds_alternative<Options>(found));
    EXPECT_EQ(std::get<Options>(found).find, SearchProperty::Causal);
    EXPECT_TRUE(std::get<Options>(found).findLosses);
    EXPECT_FALSE(std::get<Options>(parse({})).find.has_value());
    // "all" sets findAll and leaves find empty, so code that asks only whether find is set would
    // miss this search.
    const auto all = parse({"--scenario", "f.txt", "--compare", "--find", "all"});
    ASSERT_TRUE(std::holds_alternative<Options>(all));
    EXPECT_TRUE(std::get<Options>(all).findAll);
    EXPECT_FALSE(std::get<Options>(all).find.has_value());
    // A single property may also go with a comparison; it then fills find, and findAll stays
    // false.
    const auto one = parse({"--scenario", "f.txt", "--find", "sender", "--compare=fifo"});
    ASSERT_TRUE(std::holds_alternative<Options>(one));
    EXPECT_EQ(std::get<Options>(one).find, SearchProperty::Sender);
    EXPECT_FALSE(std::get<Options>(one).findAll);
    // Each row lacks or misspells one thing. The last two are the two halves of "--find all": the
    // first has a lesson but no --compare, the second --compare but no lesson.
    const struct {
        std::vector<std::string_view> args;
        std::string message;
    } cases[] = {
        {{"--scenario", "f.txt", "--find", "order"},
         "option --find expects a property: agreement, sender, causal, progress or all, not "
         "\"order\""},
        {{"--scenario", "f.txt", "--find"}, "option --find expects PROPERTY after it"},
        {{"--find", "agreement"},
         "option --find searches the runs of a lesson: give it --scenario FILE"},
        {{"--scenario", "f.txt", "--find-losses"}, "option --find-losses needs --find PROPERTY"},
        {{"--scenario", "f.txt", "--find", "all"},
         "option --find all answers for every order: give it --compare"},
        {{"--compare", "--find", "all"},
         "option --find searches the runs of a lesson: give it --scenario FILE"},
    };
    // Four of the six rows begin with --scenario, so the last argument is the better label for a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.args), c.message) << c.args.back();
}

TEST(Options, TheErrorLineHintsAtHelpAndTheTextsNameEveryOption) {
    // UsageError carries the bare message; usageErrorLine adds the program's name, the hint at
    // --help and the line end.
    EXPECT_EQ(usageErrorLine(UsageError{"unknown option \"-q\""}),
              "qvaro: unknown option \"-q\" (try 'qvaro --help')\n");
    // The number is compared exactly, so a new version has to be entered here as well.
    EXPECT_EQ(versionText(), "qvaro 0.2.0\n");
    const std::string usage = usageText();
    // The short forms are searched for with their comma, because "-h" alone would also be found
    // inside "--help" and "--html". An option added to the parser has to be added to this list by
    // hand to be checked.
    for (const char* name : {"--help",
                             "--version",
                             "--scenario",
                             "--save-scenario",
                             "--yes",
                             "--seed",
                             "--speed",
                             "--users",
                             "--diagram",
                             "--diagram-width",
                             "--trace",
                             "--summary",
                             "--html",
                             "--loss",
                             "--recover",
                             "--resend-after",
                             "--order",
                             "--compare",
                             "--standby",
                             "--color",
                             "--log",
                             "--find",
                             "--find-losses",
                             "-h,",
                             "-V,",
                             "-f,",
                             "-o,",
                             "-y,",
                             "-s,",
                             "-x,",
                             "-u,"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace qvaro
