// The run record as the tasks fill it: one event per board line, made under the
// board's lock, with its instant in run time (the measured time multiplied by
// the speed) and the line's text without label or colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "console/colour_guard.h"
#include "console/recording_terminal.h"
#include "simulation/sequencer.h"
#include "simulation/sim_fakes.h"
#include "simulation/user.h"

namespace qvaro {
namespace {

constexpr std::int64_t Start = 1'700'000'000 * NanosPerSecond;

// Links that only note what they were asked to send.
class NotingLinks final : public Links {
public:
    void send(int user, MulticastMessage copy) override { sent.emplace_back(user, copy.seq); }
    void sequenced(std::uint64_t) override {}
    std::vector<std::pair<int, std::uint64_t>> sent;
};

// The area takes the terminal, and the reporter takes the board, area, clock, recorder and time.
// Members are built in the order they are declared, so the reporter has to stay last.
struct Rig {
    SectionBoard board;
    RecordingTerminal terminal;
    LiveArea area{terminal};
    FakeClock clock{Start};
    RunTime time{clock, Start, 2.0, {}};  // played at twice the speed
    MemoryRecorder recorder;
    Reporter reporter{board, area, clock, &recorder, &time};
};

using Event = std::tuple<TaskIndex, EventKind, int, std::uint64_t, std::int64_t, std::string>;

std::vector<Event> eventsOf(const MemoryRecorder& recorder) {
    std::vector<Event> events;
    for (const RunEvent& e : recorder.events)
        events.emplace_back(e.task, e.kind, e.user, e.seq, e.instant, e.text);
    return events;
}

// The second counts wall-clock time from Start and is not multiplied by the speed: tail(2, 3)
// gives ", Timestamp 1700000003, Seq 2, Type text, m2".
std::string tail(std::uint64_t seq, int second) {
    return ", Timestamp " + std::to_string(1'700'000'000 + second) + ", Seq " +
           std::to_string(seq) + ", Type text, m" + std::to_string(seq);
}

struct OrderCase {
    std::vector<std::uint64_t> arrivals;  // one a second, from 1 s on
    std::vector<Event> expected;
};

class RecordOfArrivals : public testing::TestWithParam<OrderCase> {};

// Plays the arrivals into one user's state on a fake clock, then compares the whole record, order
// included, with the expected events.
TEST_P(RecordOfArrivals, HoldsOneEventPerLineAtItsRunTime) {
    const ColourGuard colour(false);
    Rig rig;
    CompletionCounter wg;
    wg.raise(static_cast<std::int64_t>(GetParam().arrivals.size()));
    UserState state;
    int second = 0;
    for (const std::uint64_t seq : GetParam().arrivals) {
        // The second is raised before it is used, so the first arrival comes at Start + 1 s, which
        // the record must show as 2 s at double speed.
        rig.clock.now = Start + ++second * NanosPerSecond;
        receiveMessage(state, MulticastMessage{seq, "m" + std::to_string(seq), "text"}, 3,
                       rig.reporter, wg);
    }
    EXPECT_EQ(eventsOf(rig.recorder), GetParam().expected);
    const std::string& section = rig.board.outputs[3];
    // Section 3 of the board belongs to user 2, the same 3 that receiveMessage was given. Its line
    // breaks count its lines, so a line without an event or an event without a line fails here.
    EXPECT_EQ(rig.recorder.events.size(),
              static_cast<std::size_t>(std::count(section.begin(), section.end(), '\n')))
        << "one event per board line";
}

constexpr TaskIndex User2 = userTask(2);
constexpr std::int64_t S = NanosPerSecond;

Event shown(std::uint64_t seq, int second) {
    return {User2, EventKind::Displayed, 2,
            seq,   2 * second * S,       "RECEIVED MESSAGE AND DISPLAY" + tail(seq, second)};
}
Event held(std::uint64_t seq, int second) {
    return {User2, EventKind::HeldBack, 2,
            seq,   2 * second * S,      "RECEIVED MESSAGE AND ADDED TO BUFFER" + tail(seq, second)};
}
// The second is that of the arrival that filled the gap, not of the copy's own: in the order 3, 2,
// 1 message 3 arrives at second 1 but is drained at second 3, at instant 6 s.
Event drained(std::uint64_t seq, int second) {
    return {User2,          EventKind::DisplayedFromBuffer,           2, seq,
            2 * second * S, "DISPLAY FROM BUFFER" + tail(seq, second)};
}

// In the order 2, 4, 1, 3 the first two are held; 1 is shown and releases 2, but 4 stays held
// until 3 has been shown.
INSTANTIATE_TEST_SUITE_P(
    Orders, RecordOfArrivals,
    testing::Values(OrderCase{{1, 2, 3}, {shown(1, 1), shown(2, 2), shown(3, 3)}},
                    OrderCase{{3, 2, 1},
                              {held(3, 1), held(2, 2), shown(1, 3), drained(2, 3), drained(3, 3)}},
                    OrderCase{{2, 4, 1, 3},
                              {held(2, 1), held(4, 2), shown(1, 3), drained(2, 3), shown(3, 4),
                               drained(4, 4)}}),
    [](const auto& param) {
        // The test names are built from the arrivals, such as Order321, so two cases with the same
        // arrivals would clash.
        std::string name = "Order";
        for (const auto seq : param.param.arrivals) name += std::to_string(seq);
        return name;
    });

TEST(RecordOfTheSequencer, NumbersTheMessageThenSendsOneCopyPerUser) {
    const ColourGuard colour(false);
    Rig rig;
    NotingLinks links;
    // Three seconds on the clock give Timestamp 1700000003 in the texts but 6 s as the instant.
    rig.clock.now = Start + 3 * S;
    std::uint64_t seq = 0;
    sequenceMessage(seq, IncomingMessage{"hi", "text"}, 2, links, rig.reporter);
    const std::string stamp = "Timestamp 1700000003";
    EXPECT_EQ(
        eventsOf(rig.recorder),
        (std::vector<Event>{{SequencerTask, EventKind::Sequenced, 0, 1, 6 * S,
                             "RECEIVED MESSAGE, " + stamp + ", Type text, hi"},
                            {SequencerTask, EventKind::CopySent, 1, 1, 6 * S,
                             "SENT MESSAGE TO USER 1, " + stamp + ", Seq 1, Type text, hi"},
                            {SequencerTask, EventKind::CopySent, 2, 1, 6 * S,
                             "SENT MESSAGE TO USER 2, " + stamp + ", Seq 1, Type text, hi"}}));
    EXPECT_EQ(links.sent, (std::vector<std::pair<int, std::uint64_t>>{{1, 1}, {2, 1}}));
}

}  // namespace
}  // namespace qvaro
