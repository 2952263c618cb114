#pragma once
// The network of a story: how long every sending takes and whether it is lost,
// each a pure function of the seed and what the sending is for (the message's
// line in the scenario, the user, the attempt), so that a given copy has the
// same fate whatever else happens in the run.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/scenario/copy_plan.h"
#include "core/scenario/messages.h"
#include "core/scenario/order_name.h"
#include "core/scenario/process_fault.h"
#include "core/scenario/standby_kind.h"
#include "core/text/run_time.h"

namespace qvaro {

struct StoryPlan {
    std::uint64_t seed = 0;
    int users = 3;  // 1 to MaxUserCount
    // What the scenario fixed about the first sending of each copy: copies[line - 1][user - 1].
    std::vector<std::vector<CopyPlan>> copies;
    double loss = 0;       // probability that any one sending of a copy is lost
    bool recover = false;  // users ask for missing numbers again
    std::int64_t resendAfter = 14 * NanosPerSecond;  // run-time nanoseconds
    OrderName order = OrderName::Sequencer;          // how messages reach the displays
    // A standby beside the sequencer, and how it takes over; none in most runs.
    std::optional<StandbyKind> standby{};
    // How the board lines say when: 0 in wall-clock seconds ("Timestamp N"), else
    // in run time with this many decimals ("at 2.5 s"; see runTimeDecimals).
    int runTimeDecimals = 0;
    // The scenario's crash and restart lines, timed among its messages.
    std::vector<ProcessFault> faults{};
    // Whether the lines carry their board text. A telling whose events are read
    // only through their fields (a search judging runs) may leave it out: the
    // commonest lines then carry none, which makes the telling quicker.
    bool boardText = true;
};

// When a sending arrives, and whether it is lost on the way.
struct Fate {
    bool lost = false;
    std::int64_t arrives = 0;
    int drawn = 0;  // the random part of the delay in whole seconds
};

// The random part the seed draws for the first sending of a copy of the message on
// `line` to user, and for a user's message on its uplink: what a run uses where the
// lesson fixes nothing.
int seededCopySeconds(const StoryPlan& plan, std::uint64_t line, int user);
int seededUplinkSeconds(const StoryPlan& plan, std::uint64_t line, int sender);

// `at` plus `span`, held at the end of time.
std::int64_t later(std::int64_t at, std::int64_t span);

// A copy of `copy` (its line, type and attempt) sent to user at `leaves`.
Fate copyFate(const StoryPlan& plan, const MulticastMessage& copy, int user, std::int64_t leaves);

// A user's message on the uplink to the sequencer, sent at `leaves`: never lost.
// extraSeconds fixes the random part; -1 draws it.
Fate uplinkFate(const StoryPlan& plan, std::uint64_t line, int sender, std::string_view type,
                int extraSeconds, std::int64_t leaves);

// A request for the message on `line`, sending number `attempt`, from user.
std::int64_t requestArrival(const StoryPlan& plan, std::uint64_t line, int user, int attempt,
                            std::int64_t leaves);

// User's proposal of a priority for the message on `line`, to its sender.
std::int64_t proposalArrival(const StoryPlan& plan, std::uint64_t line, int user,
                             std::int64_t leaves);

// The final priority of the message on `line`, from its sender to user.
std::int64_t finalArrival(const StoryPlan& plan, std::uint64_t line, int user, std::int64_t leaves);

// The announcement of the last number `seq` to user: never lost.
std::int64_t announcementArrival(const StoryPlan& plan, std::uint64_t seq, int user,
                                 std::int64_t leaves);

// The standby's own link from the sequencer, with draws of its own so that the
// users' draws stay as they were: a copy (keyed by its line) is lost as a
// user's may be; a heartbeat (LastSeq, keyed by its number) never is.
Fate standbyFate(const StoryPlan& plan, const MulticastMessage& heard, std::int64_t leaves);

// The standby's place among the users in the draws.
inline constexpr int StandbyDrawUser = 10;

// A message of a takeover, never lost; `key` tells its messages apart.
std::int64_t takeoverArrival(const StoryPlan& plan, std::uint64_t key, int user,
                             std::int64_t leaves);

// The longest a copy can take: the slowest type's fixed part and the largest random part.
std::int64_t longestCopy();

// The longest a takeover's message or an announcement can take.
std::int64_t longestWord();

}  // namespace qvaro
