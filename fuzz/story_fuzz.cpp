// Any scenario the reader accepts (senders, replies, @ fields, losses), told
// under every order without waiting, with a seed and settings taken from the
// first bytes. What must always hold, checked from the record alone:
// - the story ends (a hang is a timeout);
// - no user displays a message twice;
// - without losses every user displays every message that was sent;
// - the sequencer and agreement never break agreement;
// - causal order never displays a message before one it depends on: the message
//   it answers, or one its sender had displayed or sent before sending it;
// - with recovery, the sequencer's progress is complete whatever was lost,
//   for every user up at the end, unless the sequencer crashed;
// - no number is given twice;
// - a process that is down logs nothing but what was lost at it, or not sent
//   (its own sends while down, and at the end the replies it never got to);
// - no user acts on a fact it was never told: with recovery, a user that never
//   crashed and is stopped at a number it knows it misses has asked for it,
//   whether or not the sequencer is down (which it cannot know).
// Crash and restart lines are told under every order alike.
// Losses and recovery are the sequencer's alone, as in the program: the other
// orders get the scenario without them.
//
// Input: byte 0 users (1 to 9), bytes 1-2 the seed, byte 3 the loss (0 below
// 128, else 0 to 0.9 in tenths), byte 4 bit 0 recovery, byte 5 the resend wait
// (0.1 s to 25.6 s); the rest is the scenario file's text.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/record/verdict.h"
#include "core/scenario/scenario_file.h"
#include "core/story/run_record.h"
#include "core/story/story.h"
#include "fuzz_check.h"

namespace {

using namespace qvaro;

constexpr std::size_t Header = 6;

RunRecord tell(const Scenario& scenario, StoryPlan plan) {
    RunRecord record;
    record.info.users = plan.users;
    record.info.order = plan.order;
    record.info.recover = plan.recover;
    record.info.faults = plan.faults;
    for (const MessagesQueue& m : scenario.messages) {
        record.info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                        m.waitDuration, m.sender, m.replyTo});
    }
    if (plan.order != OrderName::Sequencer) {
        plan.loss = 0;
        plan.recover = false;
        for (auto& copies : plan.copies) {
            for (CopyPlan& copy : copies) {
                if (copy.kind == CopyPlan::Kind::Lost) copy = CopyPlan{};
            }
        }
    }
    record.events = computeStory(scenario.messages, plan);
    return record;
}

bool losesCopies(const StoryPlan& plan) {
    if (plan.loss > 0) return true;
    for (const auto& copies : plan.copies) {
        for (const CopyPlan& copy : copies) {
            if (copy.kind == CopyPlan::Kind::Lost) return true;
        }
    }
    return false;
}

void checkNoDoubleDisplay(const RunRecord& record) {
    std::vector<std::set<std::uint64_t>> shown(static_cast<std::size_t>(record.info.users) + 1);
    for (const RunEvent& e : record.events) {
        if (!isDisplayEvent(e.kind)) continue;
        const int user = userOfTask(e.task);
        FUZZ_CHECK(user >= 1 && user <= record.info.users);
        FUZZ_CHECK(e.line >= 1 && e.line <= record.info.messages.size());
        FUZZ_CHECK(shown[static_cast<std::size_t>(user)].insert(e.line).second);
    }
}

// Replays the record: when a message is sent, it depends on what its sender had
// displayed or sent by then (the message a reply answers among them); a user
// that displays it must have displayed all of that before.
void checkCausal(const RunRecord& record) {
    const std::size_t lines = record.info.messages.size();
    const auto users = static_cast<std::size_t>(record.info.users);
    std::vector<std::set<std::uint64_t>> seen(users + 1);  // displayed or sent, by user
    std::vector<std::set<std::uint64_t>> depends(lines + 1);
    std::vector<bool> sent(lines + 1, false);
    for (const RunEvent& e : record.events) {
        if (e.line < 1 || e.line > lines || e.kind == EventKind::NotSent ||
            e.kind == EventKind::NotSentDown)
            continue;
        const ScenarioRow& row = record.info.messages[e.line - 1];
        const auto sender = static_cast<std::size_t>(row.sender);
        if (!sent[e.line]) {
            // A message's first event is its sending.
            sent[e.line] = true;
            depends[e.line] = seen[sender];
            if (row.replyTo != 0 && row.sender != 0 && row.replyTo < e.line) {
                FUZZ_CHECK(seen[sender].count(row.replyTo) == 1);
            }
            seen[sender].insert(e.line);
        }
        if (!isDisplayEvent(e.kind)) continue;
        const auto user = static_cast<std::size_t>(userOfTask(e.task));
        for (const std::uint64_t before : depends[e.line]) {
            FUZZ_CHECK(before == e.line || seen[user].count(before) == 1);
        }
        seen[user].insert(e.line);
    }
}

void checkNumbersOnce(const RunRecord& record) {
    std::set<std::uint64_t> given;
    for (const RunEvent& e : record.events) {
        if (e.kind == EventKind::Sequenced) FUZZ_CHECK(given.insert(e.seq).second);
    }
}

// From a process's crash to its restart, it logs only what was lost at it (or
// on the link to it) and what its user did not send: a send while down, or,
// at the end, a reply to a message it never displayed.
void checkDownTakesNothing(const RunRecord& record) {
    std::set<TaskIndex> down;
    for (const RunEvent& e : record.events) {
        if (e.kind == EventKind::Crashed) {
            FUZZ_CHECK(down.insert(e.task).second);
        } else if (e.kind == EventKind::Restarted) {
            FUZZ_CHECK(down.erase(e.task) == 1);
        } else if (down.count(e.task) != 0) {
            FUZZ_CHECK(e.kind == EventKind::LostAtDown || e.kind == EventKind::CopyLost ||
                       e.kind == EventKind::NotSentDown || e.kind == EventKind::NotSent);
        }
    }
}

// A user's timers and requests depend only on what reached it: a user that knows
// of a gap waits and then asks, and the story ends only once asking again could
// only repeat a request already lost at the down sequencer.
void checkAsksWhatItMisses(const RunRecord& record, const Verdict& verdict) {
    std::set<int> crashed;
    std::set<std::pair<int, std::uint64_t>> asked;
    for (const RunEvent& e : record.events) {
        const int user = userOfTask(e.task);
        if (e.kind == EventKind::Crashed) crashed.insert(user);
        if (e.kind == EventKind::ResendRequested) asked.insert({user, e.seq});
    }
    for (const StoppedUser& stopped : verdict.progress.stopped) {
        if (crashed.count(stopped.user) != 0 || !stopped.knowsOfIt || stopped.waitingForSeq == 0)
            continue;
        FUZZ_CHECK(asked.count({stopped.user, stopped.waitingForSeq}) == 1);
    }
}

// Whether the sequencer crashed.
bool sequencerCrashed(const RunRecord& record) {
    for (const RunEvent& e : record.events) {
        if (e.kind == EventKind::Crashed && e.task == SequencerTask) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Header) return 0;
    StoryPlan plan;
    plan.users = 1 + data[0] % 9;
    plan.seed = static_cast<std::uint64_t>(data[1]) << 8 | data[2];
    plan.loss = data[3] < 128 ? 0.0 : static_cast<double>((data[3] - 128) % 10) / 10;
    plan.recover = (data[4] & 1) != 0;
    plan.resendAfter = (static_cast<std::int64_t>(data[5]) + 1) * (NanosPerSecond / 10);
    const std::string_view text(reinterpret_cast<const char*>(data + Header), size - Header);

    std::vector<SetupLine> setup;
    auto parsed = parseScenario(text, plan.users, &setup);
    if (std::holds_alternative<ScenarioError>(parsed)) return 0;
    const Scenario& scenario = std::get<Scenario>(parsed);
    if (checkSenders(scenario, plan.users)) return 0;
    plan.copies = scenario.copies;
    plan.faults = scenario.faults;
    const bool losses = losesCopies(plan);
    const bool crashes = !plan.faults.empty();

    for (const OrderName order : AllOrders) {
        plan.order = order;
        const RunRecord record = tell(scenario, plan);
        checkNoDoubleDisplay(record);
        checkNumbersOnce(record);
        checkDownTakesNothing(record);
        const Verdict verdict = judgeRun(record);
        const bool sequencer = order == OrderName::Sequencer;
        if (!(sequencer && losses) && !crashes) FUZZ_CHECK(verdict.progress.complete);
        if (sequencer && plan.recover) checkAsksWhatItMisses(record, verdict);
        if (sequencer && plan.recover && !sequencerCrashed(record)) {
            for (const StoppedUser& stopped : verdict.progress.stopped)
                FUZZ_CHECK(stopped.downSince >= 0);
        }
        if (verdict.progress.complete) FUZZ_CHECK(verdict.progress.notSent.empty());
        if (sequencer || order == OrderName::Agreed) FUZZ_CHECK(verdict.agreement.held);
        if (order == OrderName::Causal) checkCausal(record);
    }
    return 0;
}
