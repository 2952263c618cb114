// The state each process shows at every step: it follows the engine's events,
// and at the end it says what the verdict says.
#include "core/record/page_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/verdict.h"
#include "core/story/wait_words.h"

namespace qvaro {
namespace {

RunRecord told(const std::string& lesson, OrderName order) {
    auto result = tellLesson(lesson, LessonTelling{order, 3});
    if (auto* record = std::get_if<RunRecord>(&result)) return std::move(*record);
    ADD_FAILURE() << std::get<std::string>(result);
    return {};
}

bool holds(const ProcessState& p, std::uint64_t seq) {
    return std::any_of(p.buffer.begin(), p.buffer.end(),
                       [seq](const HeldMessage& h) { return h.seq == seq; });
}

// What a user waits for in the verdict's words, from its card.
std::string cardWait(const ProcessState& p, int user) {
    if (p.waiting.cause == WaitCause::None) return {};
    return "waiting for " +
           waitWords(p.waiting.cause, p.waiting.whose, p.waiting.seq, user, "message");
}

// Every step of the record against the engine's events, and the end against the
// verdict.
void checkEveryStep(const RunRecord& record) {
    PageState state = firstPageState(record);
    const int users = record.info.users;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        const int user = userOfTask(event.task);
        const bool ofUser = user >= 1 && user <= users;
        const ProcessState before =
            ofUser ? state.processes[static_cast<std::size_t>(event.task)] : ProcessState{};
        takePageEvent(record, i, state);
        if (!ofUser) continue;
        SCOPED_TRACE("event " + std::to_string(i) + ": " + event.text);
        const ProcessState& after = state.processes[static_cast<std::size_t>(event.task)];
        // A message leaves the buffer as the engine displays it: the one it holds,
        // under agreement the head with its final priority.
        if (event.kind == EventKind::DisplayedFromBuffer) {
            ASSERT_TRUE(holds(before, event.seq));
        }
        if (event.kind == EventKind::DisplayedFromBuffer &&
            record.info.order == OrderName::Agreed) {
            EXPECT_EQ(before.buffer.front().seq, event.seq);
            EXPECT_TRUE(before.buffer.front().final);
        }
        if (event.kind == EventKind::HeldBack) {
            EXPECT_TRUE(holds(after, event.seq));
        }
        for (const HeldMessage& h : after.buffer) {
            EXPECT_EQ(std::count(after.displayed.begin(), after.displayed.end(), h.seq), 0)
                << "message " << h.seq << " both displayed and held";
        }
        EXPECT_EQ(after.downSince >= 0,
                  event.kind != EventKind::Restarted &&
                      (before.downSince >= 0 || event.kind == EventKind::Crashed));
    }

    const Verdict verdict = judgeRun(record);
    const std::vector<std::vector<std::uint64_t>> shown = displayedByUser(record);
    const std::vector<std::uint64_t> numbers = sequenceNumbers(record);
    for (int u = 1; u <= users; ++u) {
        SCOPED_TRACE("User " + std::to_string(u) + " at the end");
        const ProcessState& p = state.processes[static_cast<std::size_t>(userTask(u))];
        std::vector<std::uint64_t> expected;
        if (record.info.standby) {
            // A standby may number a line a second time: the numbers the user displayed.
            for (const RunEvent& e : record.events) {
                if (e.task == userTask(u) &&
                    (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer))
                    expected.push_back(e.seq);
            }
        } else {
            for (std::uint64_t line : shown[static_cast<std::size_t>(u) - 1])
                expected.push_back(record.info.order == OrderName::Sequencer ? numbers[line]
                                                                             : line);
        }
        EXPECT_EQ(p.displayed, expected);
        const auto stopped =
            std::find_if(verdict.progress.stopped.begin(), verdict.progress.stopped.end(),
                         [u](const StoppedUser& s) { return s.user == u; });
        if (stopped == verdict.progress.stopped.end()) continue;
        // The card and the verdict tell one story: what it waits for and why, and
        // a message blocked by a crash is one the user holds.
        EXPECT_EQ(cardWait(p, u), stopped->blockedBy);
        EXPECT_EQ(p.downSince, stopped->downSince);
        if (!stopped->blockedBy.empty()) {
            EXPECT_EQ(p.waiting.seq, stopped->waitingFor);
            EXPECT_TRUE(holds(p, stopped->waitingFor));
        }
    }
}

TEST(PageState, FollowsTheEngineInEveryExampleUnderEveryOrder) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t told = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (OrderName order : AllOrders) {
            auto result = tellLesson(text, LessonTelling{order, 3});
            // Lessons that lose copies are told under the sequencer alone.
            if (!std::holds_alternative<RunRecord>(result)) continue;
            SCOPED_TRACE(entry.path().filename().string() + " under " +
                         std::string(orderNameText(order)));
            checkEveryStep(std::get<RunRecord>(result));
            ++told;
        }
    }
    EXPECT_GE(told, 30u);
}

// Under agreement, User 3 is down while message 2 comes: the other users display
// message 1 and hold message 2, which can never become final, and say why as the
// verdict does (no "copy 2 can no longer come" while copy 2 is held).
TEST(PageState, AgreedUserHoldsWhatAnotherUsersCrashBlocks) {
    const RunRecord record = told(
        "seed 7\n"
        "0 text One @0,0,0\n"
        "1.5 crash u3\n"
        "0.5 text Two @0,0,0\n"
        "2 restart u3\n",
        OrderName::Agreed);
    checkEveryStep(record);
    const PageState end = pageStateAfter(record, record.events.size());
    const ProcessState& first = end.processes[static_cast<std::size_t>(userTask(1))];
    EXPECT_EQ(first.displayed, std::vector<std::uint64_t>{1});
    ASSERT_EQ(first.buffer.size(), 1u);
    EXPECT_EQ(first.buffer[0].seq, 2u);
    EXPECT_FALSE(first.buffer[0].final);
    EXPECT_EQ(first.waiting, (Waiting{2, WaitCause::ProposalMissed, 3}));
    EXPECT_EQ(cardWait(first, 1),
              "waiting for User 3's proposal; User 3 was down when message 2 came");
    // User 3 lost message 2 while down: it holds nothing and is up again.
    const ProcessState& third = end.processes[static_cast<std::size_t>(userTask(3))];
    EXPECT_EQ(third.displayed, std::vector<std::uint64_t>{1});
    EXPECT_TRUE(third.buffer.empty());
    EXPECT_EQ(third.downSince, -1);
    EXPECT_EQ(third.lostAtDown, 1u);
    EXPECT_EQ(third.waiting, Waiting{});
}

// Under the sequencer a user's crash loses what it held back; after its restart
// the card says once that it caught up, on the display that did it.
TEST(PageState, SequencerUserLosesItsBufferAndCatchesUpOnce) {
    const RunRecord record = told(
        "seed 7\n"
        "recover\n"
        "0 text One @0,4,0\n"
        "0 text Two @0,0,0\n"
        "1.5 crash u2\n"
        "3 restart u2\n"
        "1 text Three @0,0,0\n",
        OrderName::Sequencer);
    checkEveryStep(record);
    PageState state = firstPageState(record);
    const auto task = static_cast<std::size_t>(userTask(2));
    bool crashed = false;
    std::size_t caughtUpSteps = 0;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const bool heldBefore = !state.processes[task].buffer.empty();
        takePageEvent(record, i, state);
        const RunEvent& event = record.events[i];
        const ProcessState& p = state.processes[task];
        if (event.task == userTask(2) && event.kind == EventKind::Crashed) {
            EXPECT_TRUE(heldBefore) << "the fixture crashes User 2 while it holds copy 2";
            EXPECT_TRUE(p.buffer.empty());
            crashed = true;
        }
        if (p.caughtUp != 0) {
            ++caughtUpSteps;
            EXPECT_EQ(event.task, userTask(2));
            EXPECT_EQ(p.caughtUp, p.displayed.back());
            EXPECT_EQ(p.caughtUp, 3u);
        }
    }
    EXPECT_TRUE(crashed);
    EXPECT_EQ(caughtUpSteps, 1u);
}

}  // namespace
}  // namespace qvaro
