#pragma once
// The settings of one run, made in one place: a lesson's setup lines put under
// the settings a front end gives (the command line's options, the page's choice
// of order), each kept with where it came from, and the conflicts between them
// found once, in the same words wherever they are told.

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scenario/order_name.h"
#include "core/scenario/scenario_file.h"
#include "core/scenario/setup_values.h"
#include "core/scenario/standby_kind.h"

namespace qvaro {

// Where a setting in force came from.
struct SettingSource {
    enum class From : std::uint8_t {
        Default,  // nobody set it
        File,     // a line of the lesson (or, for a lost copy, its @ field)
        Given,    // the front end: an option of the command line, the page's order
    };
    From from = From::Default;
    std::size_t line = 0;    // File: from 1
    std::size_t column = 0;  // File: where the fault is shown, from 1
    std::string text;        // File: the setup line as written ("loss 0.2"), empty for an x
};

struct RunSettings {
    std::optional<std::uint64_t> seed;  // none: drawn at the start, or the teller's own
    bool seedRandom = false;            // "random" was asked for
    int users = 3;
    std::optional<double> loss;
    bool recover = false;
    std::optional<std::int64_t> resendAfter;  // nanoseconds of scenario time
    std::optional<OrderName> order;
    // A standby beside the sequencer, and how it takes over; none: no standby.
    std::optional<StandbyKind> standby{};
    // The orders are compared: the lesson's own order line is set aside.
    bool compare = false;
    // Where each came from, in the order of SetupOptionNames.
    std::array<SettingSource, std::size(SetupOptionNames)> sources{};

    // `name` is one of SetupOptionNames.
    SettingSource& sourceOf(std::string_view name);
    const SettingSource& sourceOf(std::string_view name) const;
    OrderName orderOfRun() const { return order.value_or(OrderName::Sequencer); }
    // A loss of 0 is no loss.
    bool loses() const { return loss.value_or(0) > 0; }
};

// Two settings that cannot go together, or a lost copy that a setting refuses:
// the words ("expected ...") are the same wherever the fault is told; only the
// place said before them differs (a file's LINE:COLUMN, or the option's name).
struct SettingFault {
    std::string expected;
    // The setting at fault: "loss", "recover", "resend-after", "standby", "x".
    std::string subjectName;
    SettingSource subject;
    std::string otherName;  // the setting it goes against ("order", "compare"); empty for none
    SettingSource other;
    // Every setting involved comes from the lesson: a fault of the file at the subject.
    bool inFile() const {
        return subject.from == SettingSource::From::File &&
               other.from != SettingSource::From::Given;
    }
};

// The lesson's setup lines put under `given` (a setting whose source is Given wins;
// the file's order line is set aside in a comparison), then checked together with
// the lesson's first lost copy (0, 0 for none). The first fault when they conflict.
std::variant<RunSettings, SettingFault> settingsOf(const std::vector<SetupLine>& setup,
                                                   const RunSettings& given,
                                                   FilePlace firstLoss = {});

// The users of the run for a fault at a sender found while the lesson was read:
// the given number, or the lesson's users line read before the fault, or the default.
int usersInForce(const std::vector<SetupLine>& setup, const RunSettings& given);

// The conflicts of settings already in force, checked as settingsOf checks them.
std::optional<SettingFault> settingsConflict(const RunSettings& settings, FilePlace firstLoss = {});

// Why `what` ("loss" above 0, "recover", "standby", or "x", a lost copy) cannot be shown under
// `order`: the words settingsOf gives for it, none when it can.
std::optional<std::string> refusedUnder(std::string_view what, OrderName order);

// "LINE:COLUMN: expected ...": the fault as a lesson's text tells it (at the
// subject, or at the other setting when only that one stands in the file).
std::string placedFault(const SettingFault& fault);

// A setting as a setup line writes it ("seed 7", "recover"); empty when not in
// force (no seed, no loss, recover off, no standby) or for an unknown name.
std::string settingLineText(const RunSettings& settings, std::string_view name);

}  // namespace qvaro
