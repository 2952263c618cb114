/*
 * Merges the settings given for a run with the scenario's setup lines and checks that the result
 * holds together. settingsOf starts from a copy of the given settings, lets the setup lines fill
 * in what was not given, and ends with settingsConflict. Beside each value read from a line it
 * records where that line stands, which placedFault later turns into the line and column of a
 * fault. settingLineText goes the other way, from a setting back to the words of its setup line.
 */
#include "core/scenario/run_settings.h"

#include <algorithm>

#include "core/text/decimal.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

constexpr std::string_view OnlySequencer = "losses and recovery are shown with the sequencer only";
constexpr std::string_view OnlyFromSequencer = "a standby takes over from the sequencer only";
// A comparison tells every order on a network that loses nothing.
constexpr std::string_view InARunOfItsOwn = ", in a run of its own";

// An unknown name gives the number of options, one past the last index, so sourceOf clamps the
// result before using it.
std::size_t indexOf(std::string_view name) {
    const auto found = std::find(std::begin(SetupOptionNames), std::end(SetupOptionNames), name);
    return static_cast<std::size_t>(found - std::begin(SetupOptionNames));
}

// Reads one setup line's value into `settings`: nothing, or what was expected.
Expected readLine(RunSettings& settings, const SetupLine& line) {
    if (line.name == "seed") {
        if (Expected expected = readSeedValue(line.value, settings.seed)) return expected;
        // A seed value that reads but leaves no number counts as random. Both fields change
        // together, as settingLineText looks at the number first and the flag second.
        settings.seedRandom = !settings.seed;
        return std::nullopt;
    }
    if (line.name == "users") return readUsersValue(line.value, settings.users);
    if (line.name == "loss") {
        // Read into a local first, so that a value that fails leaves the setting as it was.
        double loss = 0;
        if (Expected expected = readLossValue(line.value, loss)) return expected;
        settings.loss = loss;
        return std::nullopt;
    }
    if (line.name == "recover") {
        settings.recover = true;
        return std::nullopt;
    }
    if (line.name == "resend-after") {
        std::int64_t nanos = 0;
        if (Expected expected = readResendAfterValue(line.value, nanos)) return expected;
        settings.resendAfter = nanos;
        return std::nullopt;
    }
    if (line.name == "order") {
        OrderName order = OrderName::Sequencer;
        if (Expected expected = readOrderValue(line.value, order)) return expected;
        settings.order = order;
        return std::nullopt;
    }
    if (line.name == "standby") {
        StandbyKind kind = StandbyKind::Careful;
        if (Expected expected = readStandbyValue(line.value, kind)) return expected;
        settings.standby = kind;
        return std::nullopt;
    }
    return "a known setting";
}

// A fault of one line by itself leaves out the other setting, whose name is then empty.
SettingFault faultOf(std::string expected, std::string_view subjectName,
                     const SettingSource& subject, std::string_view otherName = {},
                     const SettingSource& other = {}) {
    return SettingFault{std::move(expected), std::string(subjectName), subject,
                        std::string(otherName), other};
}

std::string placed(std::size_t line, std::size_t column, std::string_view words) {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(words);
}

}  // namespace

SettingSource& RunSettings::sourceOf(std::string_view name) {
    return sources[std::min(indexOf(name), sources.size() - 1)];
}

const SettingSource& RunSettings::sourceOf(std::string_view name) const {
    return sources[std::min(indexOf(name), sources.size() - 1)];
}

// `what` is a setting's name or "x" for a lost copy; other words are never refused. For example,
// "standby" under Fifo gives "expected no standby with order fifo: a standby takes over from the
// sequencer only".
std::optional<std::string> refusedUnder(std::string_view what, OrderName order) {
    if (order == OrderName::Sequencer) return std::nullopt;
    const std::string with = " with order " + std::string(orderNameText(order)) + ": ";
    if (what == "loss") return "expected a loss of 0" + with + std::string(OnlySequencer);
    if (what == "recover") return "expected no recover" + with + std::string(OnlySequencer);
    if (what == "x") return "expected no lost copy (x)" + with + std::string(OnlySequencer);
    if (what == "standby") return "expected no standby" + with + std::string(OnlyFromSequencer);
    return std::nullopt;
}

std::optional<SettingFault> settingsConflict(const RunSettings& settings, FilePlace firstLoss) {
    if (settings.resendAfter && !settings.recover) {
        return faultOf(
            "expected recover with resend-after: only a user who recovers asks again for a copy",
            "resend-after", settings.sourceOf("resend-after"), "recover",
            settings.sourceOf("recover"));
    }
    // A lost copy is no setup line and has no entry in the sources, so its source is built here
    // from its place in the text.
    SettingSource lostCopy;
    if (firstLoss.line != 0)
        lostCopy = SettingSource{SettingSource::From::File, firstLoss.line, firstLoss.column, ""};
    if (settings.compare) {
        const SettingSource compared{SettingSource::From::Given, 0, 0, ""};
        const std::string inComparison =
            " in a comparison of orders: " + std::string(OnlySequencer) +
            std::string(InARunOfItsOwn);
        // Recovery is compared on the sequencer's row, the only order that has it.
        if (settings.loses()) {
            return faultOf("expected a loss of 0" + inComparison, "loss", settings.sourceOf("loss"),
                           "compare", compared);
        }
        if (firstLoss.line != 0) {
            return faultOf("expected no lost copy (x)" + inComparison, "x", lostCopy, "compare",
                           compared);
        }
        // A comparison stops here, because the checks below weigh the settings against the one
        // order of a run.
        return std::nullopt;
    }
    const OrderName order = settings.orderOfRun();
    const SettingSource& orderSource = settings.sourceOf("order");
    if (settings.loses()) {
        if (auto words = refusedUnder("loss", order))
            return faultOf(std::move(*words), "loss", settings.sourceOf("loss"), "order",
                           orderSource);
    }
    if (settings.recover) {
        if (auto words = refusedUnder("recover", order)) {
            return faultOf(std::move(*words), "recover", settings.sourceOf("recover"), "order",
                           orderSource);
        }
    }
    if (firstLoss.line != 0) {
        if (auto words = refusedUnder("x", order))
            return faultOf(std::move(*words), "x", lostCopy, "order", orderSource);
    }
    if (settings.standby) {
        if (auto words = refusedUnder("standby", order)) {
            return faultOf(std::move(*words), "standby", settings.sourceOf("standby"), "order",
                           orderSource);
        }
    }
    return std::nullopt;
}

// Values are checked line by line but conflicts only at the end, so resend-after may stand before
// recover. Should a name come twice, the later line replaces both value and source.
std::variant<RunSettings, SettingFault> settingsOf(const std::vector<SetupLine>& setup,
                                                   const RunSettings& given, FilePlace firstLoss) {
    RunSettings settings = given;
    for (const SetupLine& line : setup) {
        const bool known = isSetupOption(line.name);
        // Asks `given` and not `settings`, whose sources change as lines are read. An unknown name
        // must not reach sourceOf, which would answer with another setting's entry; it goes on to
        // readLine and becomes a fault.
        if (known && given.sourceOf(line.name).from == SettingSource::From::Given) continue;
        if (line.name == "order" && given.compare) continue;
        SettingSource source{SettingSource::From::File, line.line, line.valueColumn,
                             line.value.empty() ? line.name : line.name + " " + line.value};
        // The reader has checked every value already; one it let through that does
        // not read is still told as the line's fault rather than ignored.
        if (Expected expected = readLine(settings, line))
            return faultOf("expected " + *expected, line.name, source);
        // resend-after's want of recover, and a standby without the sequencer, are
        // shown at the setting's name.
        if (line.name == "resend-after" || line.name == "standby") source.column = line.nameColumn;
        settings.sourceOf(line.name) = std::move(source);
    }
    if (auto fault = settingsConflict(settings, firstLoss)) return std::move(*fault);
    return settings;
}

// Finds the user count without building the settings, by the same precedence as settingsOf: a
// given count wins over a users line. A fault in the value is dropped here, since settingsOf tells
// it.
int usersInForce(const std::vector<SetupLine>& setup, const RunSettings& given) {
    int users = given.users;
    if (given.sourceOf("users").from == SettingSource::From::Given) return users;
    for (const SetupLine& line : setup) {
        if (line.name == "users") (void)readUsersValue(line.value, users);
    }
    return users;
}

std::string placedFault(const SettingFault& fault) {
    const SettingSource& at =
        fault.subject.from == SettingSource::From::File ? fault.subject : fault.other;
    if (at.from != SettingSource::From::File) return fault.expected;
    return placed(at.line, at.column, fault.expected);
}

// An empty result means that the setting is unset or the name unknown. The user count has no unset
// state, so it gives a line every time.
std::string settingLineText(const RunSettings& settings, std::string_view name) {
    const std::string key(name);
    if (name == "seed") {
        if (settings.seed) return key + " " + std::to_string(*settings.seed);
        return settings.seedRandom ? key + " random" : "";
    }
    if (name == "users") return key + " " + std::to_string(settings.users);
    if (name == "loss") return settings.loss ? key + " " + naturalNumber(*settings.loss) : "";
    if (name == "recover") return settings.recover ? key : "";
    if (name == "resend-after") {
        return settings.resendAfter ? key + " " + formatDecimalSeconds(*settings.resendAfter) : "";
    }
    if (name == "order") {
        return settings.order ? key + " " + std::string(orderNameText(*settings.order)) : "";
    }
    if (name == "standby") {
        return settings.standby ? key + " " + std::string(standbyKindText(*settings.standby)) : "";
    }
    return "";
}

}  // namespace qvaro
