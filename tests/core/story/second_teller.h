#pragma once
// A second teller of stories, for tests: a plain event loop over a lesson whose
// copy delays and uplinks are all fixed, written from what the README says each
// order, crash and restart does and sharing nothing with the engine's story.
// Only the delays the seed draws for control messages (proposals and final
// priorities) come from the engine's record; everything else it works out
// itself, verdicts included.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/scenario/order_name.h"
#include "core/scenario/scenario_file.h"
#include "core/story/run_record.h"

namespace qvaro::second {

// A control message's delay, by what it is for.
enum class Control : std::uint8_t { Proposal, Final, Request, Resend, Announcement };
// To the delay in run-time nanoseconds: (Proposal or Final, the message's line,
// from whom: a user or 0 for Main, to whom); (Request or Resend, the number asked
// for, the user, which of that user's requests or resends of it, from 0);
// (Announcement, the number told, 0, the user). A control message the record does
// not see arrive is taken never to arrive: the story ended first.
using ControlDelays = std::map<std::tuple<Control, std::uint64_t, int, int>, std::int64_t>;

// The delays of the control messages the record shows sent and arrived (or lost
// at a process that was down).
ControlDelays controlDelays(const RunRecord& record);

struct Display {
    std::uint64_t line = 0;
    std::int64_t at = 0;
    bool operator==(const Display&) const = default;
};

// What a story comes to, as both tellers are compared on it.
struct Tale {
    std::vector<std::vector<Display>> displays;  // [u - 1]: User u's, in order
    std::set<std::uint64_t> notSent;             // lines never sent, for any reason
    bool agreement = true;
    bool senderOrder = true;
    bool causalOrder = true;
    bool progressComplete = true;
};

struct Setup {
    int users = 3;
    OrderName order = OrderName::Sequencer;
    bool recover = false;
    std::int64_t resendAfter = 14'000'000'000;  // run-time nanoseconds
};

// The lesson's story in that setup, every copy's and uplink's delay fixed by the
// lesson (a drawn one counts as no random part).
Tale tellAgain(const Scenario& lesson, const Setup& setup, const ControlDelays& delays);

// The engine's record brought to the same terms: displays, what was not sent,
// and its verdict's four facts.
Tale taleOfRecord(const RunRecord& record);

// The differences between two tales, one a line ("User 2 display 3: ..."); empty
// when they agree.
std::vector<std::string> differences(const Tale& engine, const Tale& second);

}  // namespace qvaro::second
