#include "core/record/replay_handles.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/replay_diagram.h"

namespace qvaro {
namespace {

struct Arrival {
    std::string kind;
    int message = 0;
    int user = 0;
    double x = 0;
    double sentX = 0;
    int extra = -99;  // absent
};

// The arrivals as the page reads them: each object's fields by name.
std::vector<Arrival> arrivalsOf(const std::string& json, double& perSecond) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(json, found, std::regex(R"re(^\{"perSecond":([0-9.]+),)re")));
    perSecond = found.empty() ? 0 : std::stod(found[1]);
    std::vector<Arrival> arrivals;
    const std::regex object(
        R"re(\{"kind":"(\w+)","message":(\d+),"user":(\d+),"x":([0-9.]+),"y":[0-9.]+(,"sentX":([0-9.]+))?(,"extra":(-?\d+))?,"type":"\w*","word":"[^"]*"\})re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), object);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        arrivals.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stod(m[4]),
                            m[6].matched ? std::stod(m[6]) : 0.0,
                            m[8].matched ? std::stoi(m[8]) : -99});
    }
    return arrivals;
}

std::vector<Arrival> arrivalsOfLesson(const std::string& lesson, double& perSecond) {
    const LessonPage page = lessonPage(lesson, "");
    EXPECT_TRUE(page.told) << page.data;
    const std::vector<Arrival> arrivals = arrivalsOf(page.handles, perSecond);
    // Every object was read: none is left out by the pattern.
    std::size_t objects = 0;
    for (std::size_t at = page.handles.find("{\"kind\""); at != std::string::npos;
         at = page.handles.find("{\"kind\"", at + 1))
        ++objects;
    EXPECT_EQ(arrivals.size(), objects) << page.handles;
    return arrivals;
}

const Arrival* find(const std::vector<Arrival>& arrivals, const std::string& kind, int message,
                    int user) {
    for (const Arrival& a : arrivals)
        if (a.kind == kind && a.message == message && a.user == user) return &a;
    return nullptr;
}

// The copies and the uplink carry the random part the text fixed, and stand
// where the picture draws them: as far from their send as the whole delay.
TEST(ReplayHandles, CopiesAndUplinksCarryTheirRandomDelayWhereThePictureDrawsThem) {
    double perSecond = 0;
    const auto arrivals = arrivalsOfLesson(
        "seed 7\nusers 3\n0 video Film @4,0,2\n0 u2+3 text Hello @0,3,1\n1 text World\n",
        perSecond);
    ASSERT_GT(perSecond, 0);
    const int film[] = {4, 0, 2};
    for (int user = 1; user <= 3; ++user) {
        const Arrival* copy = find(arrivals, "copy", 1, user);
        ASSERT_NE(copy, nullptr) << "user " << user;
        EXPECT_EQ(copy->extra, film[user - 1]);
        EXPECT_NEAR(copy->x - copy->sentX, (10 + copy->extra) * perSecond, 1.0);
    }
    const Arrival* uplink = find(arrivals, "uplink", 2, 2);
    ASSERT_NE(uplink, nullptr);
    EXPECT_EQ(uplink->extra, 3);
    EXPECT_NEAR(uplink->x - uplink->sentX, 4 * perSecond, 1.0);
    // Main's hand-overs take no time: nothing to drag.
    EXPECT_EQ(find(arrivals, "uplink", 1, 0), nullptr);
    EXPECT_EQ(find(arrivals, "uplink", 3, 0), nullptr);
    // Message 3's copies are drawn from the seed, still whole seconds of 0 to 4.
    for (int user = 1; user <= 3; ++user) {
        const Arrival* copy = find(arrivals, "copy", 3, user);
        ASSERT_NE(copy, nullptr);
        EXPECT_GE(copy->extra, 0);
        EXPECT_LE(copy->extra, 4);
    }
}

// A lost copy is its own kind, and what recovery and agreement send are arrivals
// that cannot be moved.
TEST(ReplayHandles, LostCopiesAndArrivalsFromTheSeedAreTold) {
    double perSecond = 0;
    const auto recovered = arrivalsOfLesson(
        "seed 7\nusers 3\nrecover\n0 text Hello @0,0,0\n0 text Gone @1,x,1\n", perSecond);
    const Arrival* lost = find(recovered, "lost", 2, 2);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->extra, -99);
    EXPECT_EQ(find(recovered, "copy", 2, 2), nullptr);
    bool asked = false;
    bool resent = false;
    for (const Arrival& a : recovered) {
        asked = asked || (a.kind == "request" && a.user == 2);
        resent = resent || (a.kind == "resend" && a.user == 2);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(resent);

    const auto agreed =
        arrivalsOfLesson("seed 7\nusers 3\norder agreed\n0 u1 text Hi\n0 u2 text Ho\n", perSecond);
    bool proposal = false;
    bool final = false;
    for (const Arrival& a : agreed) {
        proposal = proposal || a.kind == "proposal";
        final = final || a.kind == "final";
        EXPECT_NE(a.kind, "uplink");  // no sequencer under this order
    }
    EXPECT_TRUE(proposal);
    EXPECT_TRUE(final);
    EXPECT_NE(find(agreed, "copy", 1, 2), nullptr);
    EXPECT_EQ(find(agreed, "copy", 1, 1), nullptr);  // its sender displays its own
}

// Words stay data: quoted as JSON strings.
TEST(ReplayHandles, WordsAreJsonStrings) {
    const LessonPage page = lessonPage("seed 1\nusers 1\n0 text \"<b>\\\n", "");
    ASSERT_TRUE(page.told) << page.data;
    EXPECT_NE(page.handles.find(R"("word":"\"\u003cb\u003e\\")"), std::string::npos)
        << page.handles;
}

}  // namespace
}  // namespace qvaro
