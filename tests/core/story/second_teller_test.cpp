// The engine's stories checked against a second teller that shares none of its
// code: over drawn lessons with senders, replies, crashes, restarts and a
// sequencer crash, under every order, both must say the same of what each user
// displays and when, what is not sent, and the verdicts.
//
// The short run is part of the test command: 40 lessons an order, with pauses to
// the millisecond. The long run goes when QVARO_SECOND_TELLER_LESSONS names how
// many lessons to draw an order, so and again in whole seconds, and
// prints how many agreed and the first QVARO_SECOND_TELLER_SHOW disagreements:
//   QVARO_SECOND_TELLER_LESSONS=2000 build/debug/tests/core_tests
//       --gtest_filter=SecondTeller.LongRun

#include "second_teller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"

namespace qvaro {
namespace {

// How a lesson's pauses are drawn: each with a part of a second drawn to the
// millisecond, so that what the lesson does at different lines seldom falls on
// one instant, or in whole seconds, so that much does.
enum class Pauses : std::uint8_t { Apart, Whole };

// A whole number below `bound`, the same on every platform.
int below(std::mt19937_64& random, int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

std::string drawPause(std::mt19937_64& random, int wholeUpTo, Pauses pauses) {
    const int whole = below(random, wholeUpTo + 1);
    if (pauses == Pauses::Whole) return std::to_string(whole);
    const int millis = 1 + below(random, 999);
    std::string fraction = std::to_string(millis);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(whole) + "." + fraction;
}

struct DrawnLesson {
    std::string text;
    second::Setup setup;
};

// A lesson whose copy delays and uplinks are all fixed: only control messages
// draw from its seed. For the sequencer, half of them recover, and a copy may be
// lost on the way (an x), more often with recovery.
DrawnLesson drawLesson(std::uint64_t number, OrderName order, Pauses pauses = Pauses::Apart) {
    std::mt19937_64 random(number * 7919 + 17);
    const auto below = [&](int bound) { return qvaro::below(random, bound); };
    DrawnLesson lesson;
    second::Setup& setup = lesson.setup;
    setup.order = order;
    setup.users = 2 + below(3);
    lesson.text = "seed " + std::to_string(1 + below(99999)) + "\nusers " +
                  std::to_string(setup.users) + "\n";
    const bool sequencer = order == OrderName::Sequencer;
    setup.recover = sequencer && below(2) == 0;
    if (setup.recover) {
        // A resend timeout of 1 to 9.999 s.
        const int millis = 1000 + below(9) * 1000 + 1 + below(999);
        setup.resendAfter = std::int64_t{millis} * 1'000'000;
        lesson.text += "recover\nresend-after " + std::to_string(millis / 1000) + "." +
                       std::to_string(1000 + millis % 1000).substr(1) + "\n";
    }
    const int messages = 3 + below(5);
    std::vector<bool> down(static_cast<std::size_t>(setup.users) + 1, false);
    bool sequencerDown = false;
    const char* types[] = {"text", "text", "text", "image", "image", "video"};
    for (int line = 1; line <= messages;) {
        if (line > 1 && below(4) == 0) {
            // A crash or restart line.
            const int user = 1 + below(setup.users);
            const auto u = static_cast<std::size_t>(user);
            if (!sequencerDown && below(6) == 0) {
                lesson.text += drawPause(random, 3, pauses) + " crash sequencer\n";
                sequencerDown = true;
            } else {
                lesson.text += drawPause(random, 3, pauses) +
                               (down[u] ? " restart u" : " crash u") + std::to_string(user) + "\n";
                down[u] = !down[u];
            }
            continue;
        }
        std::string sender = "main";
        if (below(5) >= 2)
            sender = "u" + std::to_string(1 + below(setup.users)) + "+" + std::to_string(below(5));
        std::string head = line == 1 ? std::string("0") : drawPause(random, 2, pauses);
        if (line > 1 && sender != "main" && below(3) == 0) {
            head = "re " + std::to_string(1 + below(line - 1)) + " " + drawPause(random, 2, pauses);
        }
        std::string delays = "@";
        for (int u = 1; u <= setup.users; ++u)
            delays += (u > 1 ? "," : "") + (sequencer && below(setup.recover ? 3 : 6) == 0
                                                ? std::string("x")
                                                : std::to_string(below(5)));
        lesson.text += head + " " + sender + " " + types[below(6)] + " m" + std::to_string(line) +
                       " " + delays + "\n";
        ++line;
    }
    return lesson;
}

struct Outcome {
    bool agreed = false;
    std::string report;  // the lesson and the differences, when they disagree
};

Outcome compare(const DrawnLesson& lesson) {
    const OrderName order = lesson.setup.order;
    Outcome outcome;
    auto told = tellLesson(lesson.text, LessonTelling{order, 0});
    if (const auto* fault = std::get_if<std::string>(&told)) {
        outcome.report = "the engine refused the lesson: " + *fault + "\n" + lesson.text;
        return outcome;
    }
    const RunRecord& record = std::get<RunRecord>(told);
    auto parsed = parseScenario(lesson.text, MaxUserCount);
    if (!std::holds_alternative<Scenario>(parsed)) {
        outcome.report = "the lesson does not read:\n" + lesson.text;
        return outcome;
    }
    const second::Tale engine = second::taleOfRecord(record);
    const second::Tale again =
        second::tellAgain(std::get<Scenario>(parsed), lesson.setup, second::controlDelays(record));
    const std::vector<std::string> differences = second::differences(engine, again);
    outcome.agreed = differences.empty();
    if (!outcome.agreed) {
        outcome.report = "order " + std::string(orderNameText(order)) + ":\n" + lesson.text;
        for (const std::string& difference : differences)
            outcome.report += "  " + difference + "\n";
    }
    return outcome;
}

// The second teller alone, on small lessons worked out by hand from the README:
// what each user displays (line@milliseconds), what is not sent, and the four
// facts. Every control message takes 1 s.
struct HandCase {
    const char* name;
    OrderName order;
    const char* lesson;
    std::vector<std::string> displays;  // by user: "line@milliseconds ..."
    std::set<std::uint64_t> notSent;
    const char* held;  // the facts that hold, of "agreement sender causal progress"
};

std::string shown(const std::vector<second::Display>& displays) {
    std::string text;
    for (const second::Display& d : displays)
        text += (text.empty() ? "" : " ") + std::to_string(d.line) + "@" +
                std::to_string(d.at / 1'000'000);
    return text;
}

std::string held(const second::Tale& tale) {
    std::string text;
    const auto add = [&text](bool fact, const char* name) {
        if (fact) text += (text.empty() ? "" : " ") + std::string(name);
    };
    add(tale.agreement, "agreement");
    add(tale.senderOrder, "sender");
    add(tale.causalOrder, "causal");
    add(tale.progressComplete, "progress");
    return text;
}

TEST(SecondTeller, TellsSmallLessonsAsWorkedOutByHand) {
    // Question to User 3 in 5 s, the answer in 2 s: none shows it first, causal
    // holds it back until the question.
    const char* answered = "0 text Question @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n";
    // User 2 is down while B comes: fifo and the sequencer without recovery hold C
    // back for ever.
    const char* missed =
        "0 text A @0,0\n1.5 crash u2\n1 text B @0,0\n1.5 restart u2\n0 text C @0,0\n";
    // User 2 is down while B comes under agreement: B never gets its final
    // priority and blocks User 1, while User 2, back, displays C without B (which
    // Main sent first, so both orders are broken there).
    const char* blocked =
        "0 text A @0,0\n3.5 crash u2\n0.5 text B @0,0\n2 restart u2\n1 text C @0,0\n";
    // User 1 down when its own line is due, and when its reply would be: neither
    // is sent nor counted, and its later message keeps every order.
    const char* down =
        "0 text A @0,0\n1.5 crash u1\n0.5 u1+0 text B @0,0\nre 1 1 u1+0 text R @0,0\n"
        "1 restart u1\n1 u1+0 text C @0,0\n";
    const std::vector<HandCase> cases{
        {"answer first",
         OrderName::None,
         answered,
         {"1@1000 2@2000", "1@1000 2@3000", "2@3000 1@5000"},
         {},
         "sender progress"},
        {"answer held",
         OrderName::Causal,
         answered,
         {"1@1000 2@2000", "1@1000 2@3000", "1@5000 2@5000"},
         {},
         "agreement sender causal progress"},
        {"gap under fifo",
         OrderName::Fifo,
         missed,
         {"1@1000 2@3500 3@5000", "1@1000"},
         {},
         "agreement sender causal"},
        {"gap under the sequencer",
         OrderName::Sequencer,
         missed,
         {"1@1000 2@3500 3@5000", "1@1000"},
         {},
         "agreement sender causal"},
        {"blocked by a lost proposal",
         OrderName::Agreed,
         blocked,
         {"1@3000", "1@3000 3@10000"},
         {},
         "agreement"},
        {"not sent while down",
         OrderName::None,
         down,
         {"1@1000 4@4000", "1@1000 4@5000"},
         {2, 3},
         "agreement sender causal progress"},
    };
    for (const HandCase& c : cases) {
        auto parsed = parseScenario(c.lesson, MaxUserCount);
        ASSERT_TRUE(std::holds_alternative<Scenario>(parsed)) << c.name;
        const Scenario& lesson = std::get<Scenario>(parsed);
        const int users = static_cast<int>(c.displays.size());
        second::ControlDelays delays;
        for (std::uint64_t line = 1; line <= lesson.messages.size(); ++line) {
            const int sender = lesson.messages[line - 1].sender;
            for (int u = 1; u <= users; ++u) {
                delays[{second::Control::Proposal, line, u, sender}] = 1'000'000'000;
                delays[{second::Control::Final, line, sender, u}] = 1'000'000'000;
            }
        }
        const second::Tale tale =
            second::tellAgain(lesson, second::Setup{users, c.order, false}, delays);
        std::vector<std::string> displays;
        for (const auto& d : tale.displays) displays.push_back(shown(d));
        EXPECT_EQ(displays, c.displays) << c.name;
        EXPECT_EQ(tale.notSent, c.notSent) << c.name;
        EXPECT_EQ(held(tale), c.held) << c.name;
    }
}

constexpr OrderName Orders[] = {OrderName::None, OrderName::Fifo, OrderName::Causal,
                                OrderName::Agreed, OrderName::Sequencer};

TEST(SecondTeller, AgreesWithTheEngineOnDrawnLessonsUnderEveryOrder) {
    for (const OrderName order : Orders) {
        for (std::uint64_t number = 0; number < 40; ++number) {
            const Outcome outcome = compare(drawLesson(number, order));
            EXPECT_TRUE(outcome.agreed) << "lesson " << number << ", " << outcome.report;
        }
    }
}

// Lessons of the crash issue and the crash example, under every order they can
// be told under (recovery under the sequencer only).
TEST(SecondTeller, AgreesWithTheEngineOnCrashLessons) {
    struct Case {
        const char* name;
        int users;
        const char* setup;  // setup lines beside the seed and the users
        const char* lesson;
    };
    const std::vector<Case> cases{
        {"a reply to a message never sent", 2, "",
         "0 crash u1\n0 u1+0 text A @0,0\nre 1 1 u2+0 text R @0,0\n1 restart u1\n0 text M @0,0\n"},
        {"the sequencer down while a user has a gap", 2, "recover\nresend-after 2\n",
         "0 text A @0,x\n0 text B @4,4\n1 crash sequencer\n"},
        {"the sequencer down while a user asks again before its request is lost", 2,
         "recover\nresend-after 0.5\n", "0 text A @0,x\n0 text B @4,4\n1 crash sequencer\n"},
        {"a reply due as its user crashes, the crash line last", 2, "",
         "0 u1+0 text A @0,0\nre 1 1 u1+0 text R @0,0\n1 text M @0,0\n0 crash u1\n"},
        {"a reply due as its user crashes, the crash line first", 2, "",
         "0 u1+0 text A @0,0\nre 1 1 u1+0 text R @0,0\n1 crash u1\n0 text M @0,0\n"},
        {"a crash after the last display", 3, "", "0 text A @0,0,0\n5000 crash u1\n"},
        {"the last line not sent, a last copy lost", 2, "recover\n",
         "0 text A @0,0\n0 text B @0,x\n0.5 crash u1\n1 u1+0 text C @0,0\n"},
        {"a message never sent before its sender's next", 2, "",
         "0 text A @0,0\n0 crash u1\n1 u1+0 text B @0,0\n1 restart u1\n1 u1+0 text C @0,0\n"},
        {"the crash example", 3, "",
         "0 text Hello @0,0,0\n2 crash u2\n1 image Photo @0,0,0\n6 restart u2\n"
         "1 text Bye @0,0,0\n"},
        {"the crash example, recovered", 3, "recover\n",
         "0 text Hello @0,0,0\n2 crash u2\n1 image Photo @0,0,0\n6 restart u2\n"
         "1 text Bye @0,0,0\n"},
    };
    for (const Case& c : cases) {
        const std::string setup = c.setup;
        const bool recover = setup.find("recover") != std::string::npos;
        for (const OrderName order : Orders) {
            if (recover && order != OrderName::Sequencer) continue;
            DrawnLesson lesson;
            lesson.setup = second::Setup{c.users, order, recover};
            if (setup.find("resend-after 2") != std::string::npos)
                lesson.setup.resendAfter = 2'000'000'000;
            if (setup.find("resend-after 0.5") != std::string::npos)
                lesson.setup.resendAfter = 500'000'000;
            lesson.text = "seed 1\nusers " + std::to_string(c.users) + "\n" + setup + c.lesson;
            const Outcome outcome = compare(lesson);
            EXPECT_TRUE(outcome.agreed) << c.name << ", " << outcome.report;
        }
    }
}

// The long run: how many lessons agreed, order by order, with pauses apart and in
// whole seconds, printed for the record with the first disagreements
// (QVARO_SECOND_TELLER_SHOW of them, 10 unless set).
TEST(SecondTeller, LongRun) {
    const char* wanted = std::getenv("QVARO_SECOND_TELLER_LESSONS");
    if (wanted == nullptr) GTEST_SKIP() << "set QVARO_SECOND_TELLER_LESSONS to run it";
    const std::uint64_t lessons = std::strtoull(wanted, nullptr, 10);
    const char* show = std::getenv("QVARO_SECOND_TELLER_SHOW");
    const std::uint64_t most = show == nullptr ? 10 : std::strtoull(show, nullptr, 10);
    std::uint64_t shown = 0;
    for (const Pauses pauses : {Pauses::Apart, Pauses::Whole}) {
        for (const OrderName order : Orders) {
            std::uint64_t agreed = 0;
            for (std::uint64_t number = 0; number < lessons; ++number) {
                const Outcome outcome = compare(drawLesson(1'000'000 + number, order, pauses));
                if (outcome.agreed) {
                    ++agreed;
                } else if (shown < most) {
                    ++shown;
                    std::printf("lesson %llu, %s",
                                static_cast<unsigned long long>(1'000'000 + number),
                                outcome.report.c_str());
                }
            }
            std::printf("%s %-9s %llu of %llu lessons agreed\n",
                        pauses == Pauses::Apart ? "apart" : "whole",
                        std::string(orderNameText(order)).c_str(),
                        static_cast<unsigned long long>(agreed),
                        static_cast<unsigned long long>(lessons));
        }
    }
}

}  // namespace
}  // namespace qvaro
