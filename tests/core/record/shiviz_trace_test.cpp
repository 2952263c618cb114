#include "core/record/shiviz_trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <variant>

#include "console/discarding_terminal.h"
#include "core/lesson/lesson_story.h"
#include "core/story/story.h"
#include "record_fixture.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

using testing::holdBackRecord;

// The log's expression for std::regex, which has no named groups: the same pattern
// with the names dropped (host, clock, event are groups 1, 2, 3) and the brace
// escaped, as ECMAScript wants a literal "{" to be.
const std::regex TraceEntry(R"((\S*) (\{.*\})\n(.*))");
const std::regex ClockEntry(R"re("([^"]+)":(\d+))re");

struct Entry {
    std::string host;
    std::map<std::string, std::uint64_t> clock;
    std::vector<std::string> keys;  // in the order written
    std::string clockText;
    std::string event;
};

std::vector<Entry> parseTrace(const std::string& log) {
    const std::string header = std::string(ShivizParserExpression) + "\n\n";
    EXPECT_EQ(log.substr(0, header.size()), header);
    const std::string body = log.substr(header.size());
    std::vector<Entry> entries;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), TraceEntry);
         it != std::sregex_iterator(); ++it) {
        Entry e{(*it)[1], {}, {}, (*it)[2], (*it)[3]};
        for (auto c = std::sregex_iterator(e.clockText.begin(), e.clockText.end(), ClockEntry);
             c != std::sregex_iterator(); ++c) {
            e.keys.push_back((*c)[1]);
            e.clock[(*c)[1]] = std::stoull((*c)[2]);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string hostOf(TaskIndex task) {
    return task == 0 ? "Main" : task == 1 ? "Sequencer" : "User" + std::to_string(task - 1);
}

// The clocks by the rules, worked out here on their own: a task's events in board
// order, each receive merging the clock of its send (found by kind, user and seq),
// whoever sent it.
std::vector<std::map<std::string, std::uint64_t>> clocksByTheRules(const RunRecord& record) {
    const auto& events = record.events;
    // How many events before `i` are like it.
    auto sameBefore = [&events](std::size_t i, const auto& like) {
        return std::count_if(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(i), like);
    };
    auto sendOf = [&events, &sameBefore](std::size_t i) -> std::ptrdiff_t {
        const RunEvent& r = events[i];
        for (std::size_t j = 0; j < events.size(); ++j) {
            const RunEvent& s = events[j];
            // A hand-over is known by its line where the record has lines (a user's
            // message has no number before the sequencer gives it one).
            if (r.kind == EventKind::Sequenced && s.kind == EventKind::HandOver &&
                (r.line != 0 ? s.line == r.line : s.seq == r.seq))
                return static_cast<std::ptrdiff_t>(j);
            const bool copyReceived = r.kind == EventKind::Displayed ||
                                      r.kind == EventKind::HeldBack ||
                                      r.kind == EventKind::DuplicateIgnored;
            const bool copySent = (s.kind == EventKind::CopySent && r.attempt == 0) ||
                                  (s.kind == EventKind::CopyResent && s.attempt == r.attempt);
            if (copyReceived && copySent && s.seq == r.seq && s.user == r.task - 1)
                return static_cast<std::ptrdiff_t>(j);
            if (r.kind == EventKind::ResendRequestReceived &&
                s.kind == EventKind::ResendRequested && s.seq == r.seq && s.task - 1 == r.user &&
                s.attempt == r.attempt)
                return static_cast<std::ptrdiff_t>(j);
            // The sequencer tells a number again after a quiet spell: the k-th
            // announcement of a number a user learns is the k-th sent to it.
            if (r.kind == EventKind::LastSeqReceived && s.kind == EventKind::LastSeqSent &&
                s.user == r.task - 1 && s.seq == r.seq &&
                sameBefore(j, [&](const RunEvent& e) {
                    return e.kind == EventKind::LastSeqSent && e.user == s.user && e.seq == s.seq;
                }) == sameBefore(i, [&](const RunEvent& e) {
                    return e.kind == EventKind::LastSeqReceived && e.task == r.task &&
                           e.seq == r.seq;
                }))
                return static_cast<std::ptrdiff_t>(j);
            // The agreement: a proposal from the user who made it, a final priority
            // to the user who learns it.
            if (r.kind == EventKind::ProposalReceived && s.kind == EventKind::ProposalSent &&
                s.seq == r.seq && s.task - 1 == r.user)
                return static_cast<std::ptrdiff_t>(j);
            if (r.kind == EventKind::FinalReceived && s.kind == EventKind::FinalSent &&
                s.seq == r.seq && s.user == r.task - 1)
                return static_cast<std::ptrdiff_t>(j);
        }
        return -1;
    };
    std::vector<std::map<std::string, std::uint64_t>> clocks(events.size());
    std::vector<bool> known(events.size(), false);
    std::function<void(std::size_t)> work = [&](std::size_t i) {
        if (known[i]) return;
        std::map<std::string, std::uint64_t> clock;
        for (std::size_t p = i; p-- > 0;) {
            if (events[p].task == events[i].task) {
                work(p);
                clock = clocks[p];
                break;
            }
        }
        ++clock[hostOf(events[i].task)];
        if (const std::ptrdiff_t s = sendOf(i); s >= 0) {
            work(static_cast<std::size_t>(s));
            for (const auto& [host, n] : clocks[static_cast<std::size_t>(s)]) {
                clock[host] = std::max(clock[host], n);
            }
        }
        clocks[i] = clock;
        known[i] = true;
    };
    for (std::size_t i = 0; i < events.size(); ++i) work(i);
    return clocks;
}

void expectTraceFollowsTheRules(const RunRecord& record) {
    const std::string log = renderShivizTrace(record);
    const std::vector<Entry> entries = parseTrace(log);
    ASSERT_EQ(entries.size(), record.events.size());
    const auto expected = clocksByTheRules(record);
    std::map<std::string, std::uint64_t> ownCount;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        EXPECT_EQ(e.host, hostOf(record.events[i].task)) << i;
        EXPECT_EQ(e.clock, expected[i]) << "event " << i << ": " << e.clockText;
        EXPECT_EQ(e.clock.at(e.host), ++ownCount[e.host]) << "own entry counts from 1";
        EXPECT_TRUE(std::is_sorted(e.keys.begin(), e.keys.end())) << e.clockText;
        EXPECT_EQ(e.event, record.events[i].text);
    }
}

TEST(ShivizTrace, ClocksFollowTheRulesForEveryHoldBackOrder) {
    for (const std::vector<int>& order :
         {std::vector<int>{1, 2, 3}, std::vector<int>{3, 2, 1}, std::vector<int>{2, 4, 1, 3}}) {
        SCOPED_TRACE(::testing::PrintToString(order));
        expectTraceFollowsTheRules(holdBackRecord(order, 3));
    }
    expectTraceFollowsTheRules(holdBackRecord({{1, 2, 3}, {3, 2, 1}, {2, 1, 3}}));
}

TEST(ShivizTrace, AReceiveLoggedBeforeItsSendStillMergesTheSendsClock) {
    RunRecord record = holdBackRecord({{1, 2}, {2, 1}});
    // User 1's first display goes onto the board before the Sequencer's line of its copy.
    auto isCopy = [](const RunEvent& e) {
        return e.kind == EventKind::CopySent && e.seq == 1 && e.user == 1;
    };
    auto sent = std::find_if(record.events.begin(), record.events.end(), isCopy);
    auto shown = std::find_if(record.events.begin(), record.events.end(),
                              [](const RunEvent& e) { return e.task == userTask(1); });
    ASSERT_LT(sent, shown);
    std::rotate(sent, shown, shown + 1);
    ASSERT_EQ(sent->kind, EventKind::Displayed);
    expectTraceFollowsTheRules(record);

    const std::vector<Entry> entries = parseTrace(renderShivizTrace(record));
    const auto at = static_cast<std::size_t>(sent - record.events.begin());
    EXPECT_EQ(entries[at].clockText, R"({"Main":1, "Sequencer":2, "User1":1})");
}

// A real run with losses and recovery: requests and announcements are sends
// and receives too, and resends match their own receives.
TEST(ShivizTrace, ClocksOfARecoveredRunFollowTheRules) {
    std::vector<MessagesQueue> messages;
    for (int i = 0; i < 12; ++i)
        messages.push_back(MessagesQueue{IncomingMessage{"m" + std::to_string(i), "text"}, 0, 0});
    RunPlan plan;
    plan.seed = 5;
    plan.speed = 1000;
    plan.loss = 0.4;
    plan.recover = true;
    plan.resendAfter = 3 * NanosPerSecond;  // early requests, so duplicates come too
    // Never destroyed: the run's tasks wait on them for ever.
    RunState& state = keepForever(makeRunState());
    auto& recorder = makeForever<MemoryRecorder>();
    runSimulation(messages, state,
                  SimulationDeps{makeForever<DiscardingTerminal>(), wallClock(), realSleeper(),
                                 programRandom(), &recorder},
                  plan);
    RunRecord record;
    {
        std::lock_guard lock(state.board.m);
        record.events = recorder.events;
    }
    sortByRunTime(record.events);
    EXPECT_GT(testing::countKind(record, EventKind::ResendRequestReceived), 0u);
    EXPECT_GT(testing::countKind(record, EventKind::LastSeqReceived), 0u);
    expectTraceFollowsTheRules(record);
}

// Users who send: each message goes from its sender's host to the Sequencer,
// which numbers them in the order they arrive, not the order they were sent.
TEST(ShivizTrace, ClocksOfARunWithSeveralSendersFollowTheRules) {
    std::vector<MessagesQueue> messages;
    for (int i = 0; i < 12; ++i) {
        messages.push_back(
            MessagesQueue{IncomingMessage{"m" + std::to_string(i), i % 3 == 0 ? "video" : "text"},
                          i == 0 ? 0 : NanosPerSecond / 3, 0});
        messages.back().sender = i % 4;  // Main, then users 1 to 3
    }
    StoryPlan plan;
    plan.seed = 9;
    RunRecord record;
    record.events = computeStory(messages, plan);
    sortByRunTime(record.events);
    bool overtaken = false;  // a message numbered before one sent earlier
    std::uint64_t lastLine = 0;
    for (const RunEvent& e : record.events) {
        if (e.kind != EventKind::Sequenced) continue;
        overtaken |= e.line < lastLine;
        lastLine = std::max(lastLine, e.line);
    }
    EXPECT_TRUE(overtaken) << "the story should number some message out of line order";
    expectTraceFollowsTheRules(record);
}

// Under every order a receive takes in the clock of whoever sent it: a copy
// straight from User 1, a proposal from a user, a final priority from the
// message's coordinator. So the log's arrows run where the messages ran.
TEST(ShivizTrace, EveryOrderMergesTheSendersClockIntoEachReceive) {
    std::vector<MessagesQueue> messages{
        MessagesQueue{IncomingMessage{"Question", "text"}, 0, 0},
        MessagesQueue{IncomingMessage{"Yes", "text"}, NanosPerSecond, 0}};
    messages[1].sender = 1;
    messages[1].replyTo = 1;
    const std::regex fromUser(R"((?:FROM USER |from User )([1-9]))");
    for (const OrderName order : AllOrders) {
        SCOPED_TRACE(std::string(orderNameText(order)));
        StoryPlan plan;
        plan.seed = 4;
        plan.order = order;
        RunRecord record;
        record.info.users = 3;
        record.events = computeStory(messages, plan);
        expectTraceFollowsTheRules(record);
        std::size_t merged = 0;
        for (const Entry& entry : parseTrace(renderShivizTrace(record))) {
            std::smatch from;
            std::string sender;
            if (std::regex_search(entry.event, from, fromUser)) {
                sender = "User" + from[1].str();
            } else if (entry.event.rfind("RECEIVED FINAL", 0) == 0 &&
                       entry.event.find("Message 1") != std::string::npos) {
                sender = "Main";  // the question's coordinator
            } else {
                continue;
            }
            if (sender == entry.host) continue;  // a coordinator's own final
            EXPECT_TRUE(entry.clock.count(sender)) << entry.host << ": " << entry.event;
            ++merged;
        }
        // At least the answer, on its way from User 1.
        EXPECT_GE(merged, 1u);
    }
}

TEST(ShivizTrace, ExactLogOfOneMessageToOneUser) {
    EXPECT_EQ(renderShivizTrace(holdBackRecord({{1}})),
              "(?<host>\\S*) (?<clock>{.*})\\n(?<event>.*)\n"
              "\n"
              "Main {\"Main\":1}\n"
              "SENT MESSAGE, Timestamp 1765432100, Type text, m1\n"
              "Sequencer {\"Main\":1, \"Sequencer\":1}\n"
              "RECEIVED MESSAGE, Timestamp 1765432100, Type text, m1\n"
              "Sequencer {\"Main\":1, \"Sequencer\":2}\n"
              "SENT MESSAGE TO USER 1, Timestamp 1765432100, Seq 1, Type text, m1\n"
              "User1 {\"Main\":1, \"Sequencer\":2, \"User1\":1}\n"
              "RECEIVED MESSAGE AND DISPLAY, Timestamp 1765432101, Seq 1, Type text, m1\n");
}

TEST(ShivizTrace, KeysInByteOrderWithTenUsers) {
    std::vector<std::vector<int>> orders(10, std::vector<int>{1});
    const std::vector<Entry> entries = parseTrace(renderShivizTrace(holdBackRecord(orders)));
    const Entry& last = entries.back();
    EXPECT_EQ(last.host, "User10");
    EXPECT_EQ(last.clockText, R"({"Main":1, "Sequencer":11, "User10":1})");
    const Entry& user2 = entries[entries.size() - 9];
    EXPECT_EQ(user2.host, "User2");
}

// A standby is named for what it is, beside the users it leaves their names; a
// record of ten users without one keeps "User10" (above).
TEST(ShivizTrace, TheStandbyIsNamedStandby) {
    for (const char* how : {"careful", "careless"}) {
        SCOPED_TRACE(how);
        const std::string lesson = std::string("seed 5\nloss 0.3\nstandby ") + how +
                                   "\n0 text Hello\n0 u1+0 text Lunch?\n3 crash sequencer\n"
                                   "40 u2+0 image Photo\n";
        auto told = tellLesson(lesson, LessonTelling{OrderName::Sequencer, 3});
        ASSERT_TRUE(std::holds_alternative<RunRecord>(told)) << std::get<std::string>(told);
        const RunRecord& record = std::get<RunRecord>(told);
        const std::string log = renderShivizTrace(record);
        EXPECT_EQ(log.find("User10"), std::string::npos);
        const std::vector<Entry> entries = parseTrace(log);
        ASSERT_EQ(entries.size(), record.events.size());
        std::size_t standby = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TaskIndex task = record.events[i].task;
            const std::string want = task == StandbyTask ? "Standby" : hostOf(task);
            EXPECT_EQ(entries[i].host, want) << i;
            if (task == StandbyTask) {
                ++standby;
                EXPECT_EQ(entries[i].clock.at("Standby"), standby) << entries[i].clockText;
            }
            EXPECT_TRUE(std::is_sorted(entries[i].keys.begin(), entries[i].keys.end()));
        }
        EXPECT_GT(standby, 0u);
    }
}

TEST(ShivizTrace, HostileWordsGiveOneValidLinePerEvent) {
    auto messages = testing::plainMessages(4);
    messages[0].word = "<script>\x1b[31m";
    messages[1].word = std::string("nul\0line\nbreak", 14);
    messages[2].word = "bad\xFF\xC0utf8\r";
    messages[3].word = "\xE2\x80\xA8sep";  // U+2028 ends a line for the "." of a JavaScript reader
    RunRecord record = holdBackRecord({{4, 3, 2, 1}}, messages);
    const std::string log = renderShivizTrace(record);
    const std::size_t lines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    EXPECT_EQ(lines, 2 + 2 * record.events.size());
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_NE(log.find("<script>\xEF\xBF\xBD[31m"), std::string::npos);
    EXPECT_EQ(log.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_NE(log.find("nul\xEF\xBF\xBDline\xEF\xBF\xBD"
                       "break"),
              std::string::npos);
    const std::vector<Entry> entries = parseTrace(log);
    EXPECT_EQ(entries.size(), record.events.size());
}

}  // namespace
}  // namespace qvaro
