/*
 * Checks how long a multicast copy travels and that deliveries overlap. A delivery draws its delay
 * from the message type and a random number, sleeps through the injected sleeper and then hands
 * the message to a channel. Scripted fakes pin down the exact delay and seed, the program's own
 * generator is checked for its range, and a gate that holds sleepers back shows that thousands of
 * deliveries wait side by side.
 */
#include "simulation/link.h"
#include "simulation/program_random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "simulation/sim_fakes.h"

namespace qvaro {
namespace {

struct TypeCase {
    std::string type;
    std::int64_t fixedSeconds;
};

class LinkDelay : public testing::TestWithParam<TypeCase> {};

TEST_P(LinkDelay, IsTheFixedPartOfTheTypePlusTheDrawnSeconds) {
    for (std::uint64_t k = 0; k < 5; ++k) {
        // The reading has a part below one second and shifts with k, so a seed cut to whole
        // seconds or left over from an earlier round would fail the check.
        FakeClock clock(1'700'000'000'987'654'321 + static_cast<std::int64_t>(k));
        RecordingSleeper sleeper;
        ScriptedRandom random({k});
        Channel<MulticastMessage> channel;
        const MulticastMessage msg{7, "hello", GetParam().type};
        std::thread delivery([&] {
            sendMulticastMessage(channel, msg, LinkDeps{clock, sleeper, random});
        });
        // It arrives with the seconds drawn for it, for the record of its arrival.
        MulticastMessage arrived = msg;
        arrived.drawn = static_cast<int>(k);
        // Receive comes before join: a send may wait for its receiver, and joining first could
        // then block for good. The join in turn ends the thread before the locals it refers to go
        // away.
        EXPECT_EQ(channel.receive(), arrived);
        delivery.join();

        ASSERT_EQ(sleeper.sleeps().size(), 1u);
        // For image and k = 3 this expects (5 + 3) s, that is 8,000,000,000 ns.
        EXPECT_EQ(sleeper.sleeps()[0].nanos,
                  (GetParam().fixedSeconds + static_cast<std::int64_t>(k)) * NanosPerSecond);
        // Reseeded from the clock's nanoseconds, then one draw below 5.
        EXPECT_EQ(random.seeds(),
                  std::vector<std::uint64_t>{static_cast<std::uint64_t>(clock.now.load())});
        EXPECT_EQ(random.bounds(), std::vector<std::uint64_t>{5});
    }
}

// Matching is by exact spelling: "Text" and "audio" get no fixed part, so their delay is just the
// drawn 0 to 4 s.
INSTANTIATE_TEST_SUITE_P(Types, LinkDelay,
                         testing::Values(TypeCase{"text", 1}, TypeCase{"image", 5},
                                         TypeCase{"video", 10}, TypeCase{"Text", 0},
                                         TypeCase{"audio", 0}, TypeCase{"", 0}));

TEST(LinkDelay, TheProgramGeneratorKeepsEachTypeInItsRange) {
    struct Range {
        std::string type;
        std::int64_t low, high;
    };
    for (const Range& r : {Range{"text", 1, 5}, Range{"image", 5, 9}, Range{"video", 10, 14}}) {
        std::set<std::int64_t> seen;
        FakeClock clock(1'700'000'000'000'000'000);
        RecordingSleeper sleeper;
        const LinkDeps deps{clock, sleeper, programRandom()};
        for (int i = 0; i < 500; ++i) {
            // Steps of 1 to 7 ns give each draw a clock reading of its own; with a standing clock
            // the same seed would repeat the same delay.
            clock.now += 1 + i % 7;
            const std::int64_t delay = drawDelay(r.type, deps);
            ASSERT_EQ(delay % NanosPerSecond, 0);
            seen.insert(delay / NanosPerSecond);
        }
        EXPECT_EQ(*seen.begin(), r.low) << r.type;
        EXPECT_EQ(*seen.rbegin(), r.high) << r.type;
        // Delays are whole seconds and high is low + 4, so five distinct values between those ends
        // mean that each second was hit.
        EXPECT_EQ(seen.size(), 5u) << r.type;
    }
}

// Holds every sleeper until the test lets them all go.
class GateSleeper final : public Sleeper {
public:
    // The duration is ignored; only open() ends the wait, and calls made after it return at once.
    // The test and the sleepers share one condition variable, so notify_one could wake the wrong
    // side.
    void sleepFor(std::int64_t) override {
        std::unique_lock lock(mutex_);
        ++asleep_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool waitForSleepers(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return asleep_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counts calls that have entered sleepFor and never goes down, so it equals the number asleep
    // only until the gate opens.
    int asleep_ = 0;
    bool open_ = false;
};

TEST(Delivery, AThousandMessagesMeanThreeThousandTasksAsleepAtOnce) {
    constexpr int Messages = 1000;
    // Delivery threads may still be on their way out of a send when the test ends.
    auto& clock = makeForever<FakeClock>(1'700'000'000'000'000'000);
    auto& sleeper = makeForever<GateSleeper>();
    auto& channels = makeForever<std::vector<Channel<MulticastMessage>>>(3);
    for (int seq = 1; seq <= Messages; ++seq) {
        for (auto& channel : channels) {
            startDelivery(channel, MulticastMessage{static_cast<std::uint64_t>(seq), "m", "text"},
                          LinkDeps{clock, sleeper, programRandom()});
        }
    }
    // Nothing is released before 3000 sleepers are in, so deliveries run one after another would
    // time out here after 60 s.
    ASSERT_TRUE(sleeper.waitForSleepers(3 * Messages));
    sleeper.open();
    for (auto& channel : channels) {
        std::set<std::uint64_t> seqs;
        // Arrival order is not fixed, so a set is used; 1000 distinct seqs also rule out a copy
        // delivered twice.
        for (int i = 0; i < Messages; ++i) seqs.insert(channel.receive().seq);
        EXPECT_EQ(seqs.size(), static_cast<std::size_t>(Messages));
        EXPECT_EQ(*seqs.rbegin(), static_cast<std::uint64_t>(Messages));
    }
    // Every delivery has handed its message over; none waits any more.
    for (auto& channel : channels) EXPECT_EQ(channel.waitingSenders(), 0u);
}

}  // namespace
}  // namespace qvaro
