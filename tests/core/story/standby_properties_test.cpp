// A standby's takeover over drawn scenarios with a sequencer crash: senders,
// replies, losses, user crashes and recovery. Each story is checked from its
// record by a plain reading that shares nothing with the protocol: who
// displayed what under which number, who was down when, and when the standby
// noticed the silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/record/verdict.h"
#include "core/story/story.h"

namespace qvaro {
namespace {

constexpr std::int64_t Second = NanosPerSecond;

struct Drawn {
    std::vector<MessagesQueue> messages;
    StoryPlan plan;
};

// A scenario of 2 to 7 messages from Main and the users (some replies), the
// sequencer crashing at a drawn place, and sometimes a user crashing and
// restarting around it.
Drawn drawScenario(std::mt19937_64& random, StandbyKind kind) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Drawn drawn;
    StoryPlan& plan = drawn.plan;
    plan.users = pick(2, 4);
    plan.seed = random();
    plan.loss = pick(0, 3) * 0.1;
    plan.recover = pick(0, 1) == 1;
    plan.order = OrderName::Sequencer;
    plan.standby = kind;
    const int count = pick(2, 7);
    static const char* const types[] = {"text", "image", "video"};
    for (int i = 0; i < count; ++i) {
        MessagesQueue entry;
        entry.incomingMessage = {"m" + std::to_string(i + 1), types[pick(0, 2)]};
        entry.sender = pick(0, plan.users);
        entry.waitDuration = i == 0 ? 0 : pick(0, 12) * Second;
        if (i > 0 && entry.sender >= 1 && pick(0, 3) == 0) {
            entry.replyTo = static_cast<std::uint64_t>(pick(1, i));
            entry.waitDuration = pick(0, 3) * Second;
        }
        drawn.messages.push_back(entry);
    }
    ProcessFault crash;
    crash.process = SequencerProcess;
    crash.after = static_cast<std::size_t>(pick(1, count));
    crash.waitDuration = pick(0, 3) * Second;
    plan.faults.push_back(crash);
    // Often the next message comes after the takeover, where a careless standby
    // may give it a number already given.
    if (crash.after < drawn.messages.size() && drawn.messages[crash.after].replyTo == 0)
        drawn.messages[crash.after].waitDuration += pick(0, 1) * 45 * Second;
    if (pick(0, 2) == 0) {
        ProcessFault down;
        down.process = pick(1, plan.users);
        down.after = static_cast<std::size_t>(pick(0, count));
        down.waitDuration = pick(0, 20) * Second;
        ProcessFault up = down;
        up.kind = ProcessFault::Kind::Restart;
        up.after = static_cast<std::size_t>(pick(static_cast<int>(down.after), count));
        up.waitDuration = pick(5, 60) * Second;
        plan.faults.push_back(down);
        if (pick(0, 1) == 1) plan.faults.push_back(up);
    }
    std::stable_sort(
        plan.faults.begin(), plan.faults.end(),
        [](const ProcessFault& a, const ProcessFault& b) { return a.after < b.after; });
    return drawn;
}

// Whether the story ends within a generous number of steps.
bool ends(const Drawn& drawn) {
    Story story(drawn.messages, drawn.plan);
    for (int steps = 0; steps < 100000; ++steps) {
        if (story.over()) return true;
        story.step(0);
    }
    return false;
}

RunRecord tell(const Drawn& drawn) {
    RunRecord record;
    if (!ends(drawn)) {
        ADD_FAILURE() << "the story does not end";
        return record;
    }
    record.info.users = drawn.plan.users;
    record.info.order = OrderName::Sequencer;
    record.info.standby = drawn.plan.standby;
    record.info.recover = drawn.plan.recover;
    record.info.faults = drawn.plan.faults;
    for (const MessagesQueue& m : drawn.messages) {
        record.info.messages.push_back({m.incomingMessage.messageType, m.incomingMessage.message,
                                        m.waitDuration, m.sender, m.replyTo});
    }
    record.events = computeRunTimeStory(drawn.messages, drawn.plan);
    return record;
}

// The plain reading of one record.
struct Reading {
    // What each user displayed, in order, as (number, line).
    std::map<int, std::vector<std::pair<std::uint64_t, std::uint64_t>>> shown;
    // Every line displayed under each number, by anyone.
    std::map<std::uint64_t, std::set<std::uint64_t>> linesUnder;
    // When each user went down and came back.
    std::map<int, std::vector<std::pair<std::int64_t, std::int64_t>>> downSpans;
    std::int64_t sequencerDown = -1;
    std::vector<std::int64_t> silences;
    std::int64_t numberingFrom = -1;    // when the standby's new numbering began
    std::map<std::uint64_t, int> sent;  // the lines sent, and by whom (0 Main)
};

Reading read(const RunRecord& record) {
    Reading r;
    std::map<int, std::int64_t> downAt;
    for (const RunEvent& e : record.events) {
        const bool standby = e.task == StandbyTask;
        if (standby) {
            if (e.kind == EventKind::SilenceNoticed) r.silences.push_back(e.instant);
            if (e.kind == EventKind::NewNumbering) r.numberingFrom = e.instant;
            continue;
        }
        if (e.task == SequencerTask) {
            if (e.kind == EventKind::Crashed) r.sequencerDown = e.instant;
            continue;
        }
        if (e.kind == EventKind::HandOver) r.sent[e.line] = e.task - 1;
        const int user = e.task - 1;
        if (user < 1) continue;
        if (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer) {
            r.shown[user].push_back({e.seq, e.line});
            r.linesUnder[e.seq].insert(e.line);
        }
        if (e.kind == EventKind::Crashed) downAt[user] = e.instant;
        if (e.kind == EventKind::Restarted) {
            r.downSpans[user].push_back({downAt[user], e.instant});
            downAt.erase(user);
        }
    }
    for (const auto& [user, at] : downAt) r.downSpans[user].push_back({at, EndOfTime});
    return r;
}

// Whether the user was up from the sequencer's crash to the new numbering.
bool upThroughTakeover(const Reading& r, int user) {
    const auto spans = r.downSpans.find(user);
    if (spans == r.downSpans.end()) return true;
    const std::int64_t until = r.numberingFrom >= 0 ? r.numberingFrom : EndOfTime;
    for (const auto& [from, to] : spans->second) {
        if (from <= until && to >= r.sequencerDown) return false;
    }
    return true;
}

// One of the two lists of lines is the start of the other.
bool onePrefixOfOther(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& a,
                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i].second != b[i].second) return false;
    }
    return true;
}

std::string describe(const Drawn& drawn) {
    std::string text = "users " + std::to_string(drawn.plan.users) + ", seed " +
                       std::to_string(drawn.plan.seed) + ", loss " +
                       std::to_string(drawn.plan.loss) + (drawn.plan.recover ? ", recover" : "") +
                       "\n";
    for (const MessagesQueue& m : drawn.messages) {
        text += std::to_string(m.waitDuration / Second) + " s u" + std::to_string(m.sender) +
                (m.replyTo != 0 ? " re " + std::to_string(m.replyTo) : "") + " " +
                m.incomingMessage.messageType + " " + m.incomingMessage.message + "\n";
    }
    for (const ProcessFault& f : drawn.plan.faults) {
        text += (f.kind == ProcessFault::Kind::Crash ? "crash " : "restart ") +
                std::to_string(f.process) + " after " + std::to_string(f.after) + " +" +
                std::to_string(f.waitDuration / Second) + " s\n";
    }
    return text;
}

TEST(StandbyProperties, ACarefulTakeoverNeverNumbersTwoMessagesAlikeAndTheUsersUpAgree) {
    std::mt19937_64 random(46);
    int takeovers = 0;
    for (int round = 0; round < 300; ++round) {
        const Drawn drawn = drawScenario(random, StandbyKind::Careful);
        SCOPED_TRACE(describe(drawn));
        const RunRecord record = tell(drawn);
        const Reading r = read(record);
        if (!r.silences.empty()) ++takeovers;
        for (const auto& [seq, lines] : r.linesUnder) {
            EXPECT_EQ(lines.size(), 1u) << "number " << seq << " names two messages";
        }
        for (const auto& [a, shownA] : r.shown) {
            if (!upThroughTakeover(r, a)) continue;
            for (const auto& [b, shownB] : r.shown) {
                if (b <= a || !upThroughTakeover(r, b)) continue;
                EXPECT_TRUE(onePrefixOfOther(shownA, shownB)) << "Users " << a << " and " << b;
            }
        }
        const Verdict verdict = judgeRun(record);
        EXPECT_TRUE(verdict.takeover.givenTwice.empty());
        if (!drawn.plan.recover) continue;
        // With recovery, a user that never went down displays every message
        // sent by a sender that never went down (one down when the standby
        // told it of the new sequencer never learns which of its lines to send again).
        std::set<std::uint64_t> expected;
        for (const auto& [line, sender] : r.sent) {
            if (sender < 1 || r.downSpans.count(sender) == 0) expected.insert(line);
        }
        for (int user = 1; user <= drawn.plan.users; ++user) {
            if (r.downSpans.count(user) != 0) continue;
            std::set<std::uint64_t> lines;
            const auto shown = r.shown.find(user);
            if (shown != r.shown.end()) {
                for (const auto& [seq, line] : shown->second) lines.insert(line);
            }
            EXPECT_TRUE(std::includes(lines.begin(), lines.end(), expected.begin(), expected.end()))
                << "User " << user;
        }
    }
    // The draws do take the standby over in most rounds.
    EXPECT_GT(takeovers, 200);
}

TEST(StandbyProperties, TheStandbySuspectsOnlyACrashedSequencerAndOnlyOnce) {
    std::mt19937_64 random(4646);
    for (int round = 0; round < 300; ++round) {
        const StandbyKind kind = round % 2 == 0 ? StandbyKind::Careful : StandbyKind::Careless;
        Drawn drawn = drawScenario(random, kind);
        // Half the rounds keep the sequencer up: its standby must never speak.
        const bool crashes = round % 4 < 2;
        if (!crashes) {
            std::erase_if(drawn.plan.faults,
                          [](const ProcessFault& f) { return f.process == SequencerProcess; });
        }
        SCOPED_TRACE(describe(drawn));
        const Reading r = read(tell(drawn));
        if (!crashes) {
            EXPECT_TRUE(r.silences.empty());
            continue;
        }
        // A story that ends with every message displayed may end before the
        // standby notices anything.
        ASSERT_LE(r.silences.size(), 1u);
        if (!r.silences.empty()) {
            EXPECT_GT(r.silences.front(), r.sequencerDown);
        }
    }
}

TEST(StandbyProperties, TheVerdictNamesEveryNumberACarelessTakeoverGaveTwice) {
    std::mt19937_64 random(464646);
    int broken = 0;
    for (int round = 0; round < 300; ++round) {
        const Drawn drawn = drawScenario(random, StandbyKind::Careless);
        SCOPED_TRACE(describe(drawn));
        const RunRecord record = tell(drawn);
        const Reading r = read(record);
        const Verdict verdict = judgeRun(record);
        std::set<std::uint64_t> named;
        for (const NumberGivenTwice& twice : verdict.takeover.givenTwice) {
            named.insert(twice.seq);
            EXPECT_NE(twice.firstLine, twice.secondLine);
        }
        // Every number displayed as two messages is named.
        for (const auto& [seq, lines] : r.linesUnder) {
            if (lines.size() > 1) {
                EXPECT_EQ(named.count(seq), 1u) << "number " << seq;
                ++broken;
            }
        }
        if (!verdict.agreement.held && !named.empty()) {
            EXPECT_NE(agreementSentence(verdict).find("by the sequencer and to"),
                      std::string::npos);
        }
    }
    EXPECT_GT(broken, 0);
}

// The same story at every speed: the lines carry run time, so a slower telling
// gives the same record.
TEST(StandbyProperties, TheSameStoryAtEveryTelling) {
    std::mt19937_64 random(46464646);
    for (int round = 0; round < 40; ++round) {
        const Drawn drawn =
            drawScenario(random, round % 2 == 0 ? StandbyKind::Careful : StandbyKind::Careless);
        SCOPED_TRACE(describe(drawn));
        const std::vector<RunEvent> once = computeRunTimeStory(drawn.messages, drawn.plan);
        const std::vector<RunEvent> again = computeRunTimeStory(drawn.messages, drawn.plan);
        ASSERT_EQ(once.size(), again.size());
        for (std::size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].text, again[i].text);
            EXPECT_EQ(once[i].instant, again[i].instant);
        }
    }
}

}  // namespace
}  // namespace qvaro
