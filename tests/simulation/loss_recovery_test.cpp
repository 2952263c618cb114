// Lost copies and their recovery, on designed seeded stories: a user stuck
// behind a gap, the same gap closed by a request and a resend, a lost last copy
// found through the announcement, a lost resend asked for again, and duplicates.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/colour_guard.h"
#include "console/discarding_terminal.h"
#include "core/story/delay_plan.h"
#include "simulation/driver.h"
#include "simulation/program_random.h"
#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

MessagesQueue text(const char* word, std::int64_t pause = 0) {
    return MessagesQueue{IncomingMessage{word, "text"}, pause, 0};
}

constexpr CopyPlan Lost{CopyPlan::Kind::Lost, 0};
constexpr CopyPlan after(int seconds) { return CopyPlan{CopyPlan::Kind::Fixed, seconds}; }

struct Story {
    std::vector<std::string> sections;  // logged lines per section, run times masked
    std::vector<RunEvent> events;
};

std::vector<std::string> linesAfterHeader(const std::string& section) {
    static const std::regex stamp("at [0-9]+\\.[0-9]+ s");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = section.find('\n'); lf != std::string::npos;
         lf = section.find('\n', start)) {
        lines.push_back(std::regex_replace(section.substr(start, lf - start), stamp, "T"));
        start = lf + 1;
    }
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size()));
    return lines;
}

Story tell(const std::vector<MessagesQueue>& messages, RunPlan plan) {
    plan.speed = 1000;
    if (!plan.seed) plan.seed = 1;
    RunState& state = keepForever(makeRunState());
    auto& recorder = makeForever<MemoryRecorder>();
    runSimulation(messages, state,
                  SimulationDeps{makeForever<DiscardingTerminal>(), wallClock(), realSleeper(),
                                 programRandom(), &recorder},
                  plan);
    // The story has ended: nothing is logged after the run is over.
    std::lock_guard lock(state.board.m);
    Story story;
    for (int s = 0; s < 2 + plan.users; ++s) story.sections.push_back("");  // filled below
    for (int s = 0; s < 2 + plan.users; ++s) {
        std::string joined;
        for (const auto& line : linesAfterHeader(state.board.outputs[static_cast<std::size_t>(s)]))
            joined += line + "\n";
        story.sections[static_cast<std::size_t>(s)] = joined;
    }
    story.events = recorder.events;
    sortByRunTime(story.events);
    return story;
}

TEST(LostCopies, WithoutRecoveryAUserStuckBehindTheGapSaysSo) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.copies = {
        {after(0), after(0), after(0)}, {after(1), Lost, after(1)}, {after(2), after(2), after(2)}};
    const Story story = tell({text("A"), text("B"), text("C")}, plan);
    EXPECT_EQ(story.sections[3],
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 1, Type text, A\n"
              " INFO  LOST IN TRANSIT, T, Seq 2, Type text, B\n"
              " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, T, Seq 3, Type text, C\n"
              "  ERROR   STUCK, waiting for Seq 2, held back: Seq 3\n");
    // The others are not stuck and say nothing of it.
    EXPECT_EQ(story.sections[2].find("STUCK"), std::string::npos);
    EXPECT_EQ(story.sections[4].find("STUCK"), std::string::npos);
}

TEST(LostCopies, AUserThatLostOnlyTheTailIsStuckToo) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.users = 1;
    plan.copies = {{after(0)}, {Lost}};
    const Story story = tell({text("A"), text("B")}, plan);
    EXPECT_EQ(story.sections[2],
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 1, Type text, A\n"
              " INFO  LOST IN TRANSIT, T, Seq 2, Type text, B\n"
              "  ERROR   STUCK, waiting for more?, held back: none\n");
}

TEST(LostCopies, WithRecoveryTheGapIsAskedForAndFilled) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.users = 2;
    plan.recover = true;
    plan.copies = {{after(0), after(0)}, {after(1), Lost}, {after(2), after(2)}};
    const Story story = tell({text("A"), text("B"), text("C")}, plan);
    EXPECT_EQ(story.sections[3],
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 1, Type text, A\n"
              " INFO  LOST IN TRANSIT, T, Seq 2, Type text, B\n"
              " INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, T, Seq 3, Type text, C\n"
              " INFO  RECEIVED LAST SEQ 3, T\n"
              " INFO  REQUEST RESEND, T, Seq 2\n"
              // The sequencer has numbered nothing for 14 s: it tells the last number again.
              " INFO  RECEIVED LAST SEQ 3, T\n"
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 2, Type text, B\n"
              " SUCCESS  DISPLAY FROM BUFFER, T, Seq 3, Type text, C\n")
        << story.sections[3];
    EXPECT_NE(story.sections[1].find(" INFO  RECEIVED RESEND REQUEST FROM USER 2, T, Seq 2, Type "
                                     "text, B\n SUCCESS  RESENT MESSAGE TO USER 2, T, Seq 2, "
                                     "Type text, B\n"),
              std::string::npos)
        << story.sections[1];

    // The request waited the resend timeout after the gap was seen at C's arrival.
    std::int64_t sawGap = -1, asked = -1;
    for (const RunEvent& e : story.events) {
        if (e.task == userTask(2) && e.kind == EventKind::HeldBack) sawGap = e.instant;
        if (e.task == userTask(2) && e.kind == EventKind::ResendRequested) asked = e.instant;
    }
    EXPECT_EQ(asked - sawGap, 14 * NanosPerSecond);
}

TEST(LostCopies, ALostLastCopyIsFoundThroughTheAnnouncement) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.users = 1;
    plan.recover = true;
    plan.copies = {{after(0)}, {Lost}};
    const Story story = tell({text("A"), text("B")}, plan);
    EXPECT_EQ(story.sections[2],
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 1, Type text, A\n"
              " INFO  LOST IN TRANSIT, T, Seq 2, Type text, B\n"
              " INFO  RECEIVED LAST SEQ 2, T\n"
              // Told again after 14 s without a number, before the user's own wait ends.
              " INFO  RECEIVED LAST SEQ 2, T\n"
              " INFO  REQUEST RESEND, T, Seq 2\n"
              " SUCCESS  RECEIVED MESSAGE AND DISPLAY, T, Seq 2, Type text, B\n")
        << story.sections[2];
    EXPECT_NE(story.sections[1].find(" INFO  SENT LAST SEQ 2 TO USER 1, T\n"), std::string::npos);
}

// A seed under which, with the given loss, the first sendings all arrive but
// the one the scenario loses, and the first resend to user 2 is lost too.
std::uint64_t seedLosingTheFirstResend(double loss) {
    const auto lost = [loss](std::uint64_t seed, std::uint64_t seq, int user, int attempt) {
        return static_cast<double>(seededBits(seed, DrawPurpose::Loss, seq, user, attempt) >> 11) /
                   9007199254740992.0 <
               loss;
    };
    for (std::uint64_t seed = 0;; ++seed) {
        bool fits = lost(seed, 2, 2, 1) && !lost(seed, 2, 2, 2);
        for (std::uint64_t seq = 1; seq <= 3 && fits; ++seq)
            for (int user = 1; user <= 2; ++user) fits = fits && !lost(seed, seq, user, 0);
        if (fits) return seed;
    }
}

TEST(LostCopies, ALostResendIsAskedForAgainAndDuplicatesAreIgnored) {
    const ColourGuard colour(false);
    RunPlan plan;
    plan.users = 2;
    plan.recover = true;
    plan.loss = 0.5;
    plan.seed = seedLosingTheFirstResend(plan.loss);
    // Long enough for each request to be answered before the next one.
    plan.resendAfter = 20 * NanosPerSecond;
    plan.copies = {{after(0), after(0)}, {after(1), Lost}, {after(2), after(2)}};
    const Story story = tell({text("A"), text("B"), text("C")}, plan);
    const std::string& user2 = story.sections[3];
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = user2.find(what); at != std::string::npos; at = user2.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("LOST IN TRANSIT, T, Seq 2"), 2u) << user2;
    EXPECT_EQ(count("REQUEST RESEND, T, Seq 2"), 2u) << user2;
    EXPECT_EQ(count("RECEIVED MESSAGE AND DISPLAY, T, Seq 2"), 1u) << user2;
    EXPECT_EQ(count("DISPLAY FROM BUFFER, T, Seq 3"), 1u) << user2;

    // A copy that comes again after it was displayed changes nothing. The last
    // number is announced early, the video takes 14 s, and the user asks for 2
    // every half second, so resends of 2 come in while it waits for 3.
    plan = RunPlan{};
    plan.users = 1;
    plan.recover = true;
    plan.resendAfter = NanosPerSecond / 2;
    plan.copies = {{after(0)}, {Lost}, {after(4)}};
    const Story dup =
        tell({text("A"), text("B"), MessagesQueue{IncomingMessage{"C", "video"}, 0, 0}}, plan);
    EXPECT_NE(dup.sections[2].find("IGNORED DUPLICATE, T, Seq 2, Type text, B"), std::string::npos)
        << dup.sections[2];
    std::vector<std::uint64_t> shown;
    for (const RunEvent& e : dup.events)
        if (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer)
            shown.push_back(e.seq);
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(LostCopies, WithRecoveryEveryUserDisplaysEveryNumberWhateverIsLost) {
    const ColourGuard colour(false);
    std::vector<MessagesQueue> messages;
    const char* const types[] = {"text", "image", "video"};
    for (int i = 0; i < 200; ++i) {
        messages.push_back(MessagesQueue{IncomingMessage{"m" + std::to_string(i + 1), types[i % 3]},
                                         i % 7 == 0 ? NanosPerSecond / 2 : 0, 0});
    }
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        RunPlan plan;
        plan.seed = seed;
        plan.loss = 0.3;
        plan.recover = true;
        const Story story = tell(messages, plan);
        for (int user = 1; user <= 3; ++user) {
            std::vector<std::uint64_t> shown;
            std::size_t lost = 0;
            for (const RunEvent& e : story.events) {
                if (e.task != userTask(user)) continue;
                if (e.kind == EventKind::Displayed || e.kind == EventKind::DisplayedFromBuffer)
                    shown.push_back(e.seq);
                lost += e.kind == EventKind::CopyLost;
            }
            ASSERT_EQ(shown.size(), 200u) << "seed " << seed << " user " << user;
            for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], i + 1);
            EXPECT_GT(lost, 20u) << "a loss of 0.3 should lose some of 200 copies";
        }
    }
}

}  // namespace
}  // namespace qvaro
