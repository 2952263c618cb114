/*
 * Checks the handover between threads through Channel, and the waiting on a CompletionCounter.
 * Senders run in threads of their own while the test receives, except in one test where the roles
 * are swapped. Where the order of waiting matters, waitForSenders holds the test until the channel
 * reports enough blocked senders. Threads are joined before the locals they use go out of scope.
 */
#include "simulation/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "simulation/counter.h"

namespace qvaro {
namespace {

// Loops until the count is reached, so call it before receiving from the senders it counts.
void waitForSenders(Channel<int>& channel, std::size_t count) {
    while (channel.waitingSenders() < count) std::this_thread::yield();
}

TEST(Channel, ASendCompletesOnlyWhenTheReceiverHasTakenTheValue) {
    Channel<int> channel;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        channel.send(7);
        sent = true;
    });
    waitForSenders(channel, 1);
    // The sender is already waiting here; the pause gives a send that returned too early time to
    // set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sent.load());  // nobody has taken the value yet
    EXPECT_EQ(channel.receive(), 7);
    // Join first: receive can return before the sender has stored true.
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(channel.waitingSenders(), 0u);
}

TEST(Channel, AReceiverWaitsForTheNextSender) {
    Channel<std::unique_ptr<int>> channel;  // values are moved, never copied
    std::unique_ptr<int> got;
    std::thread receiver([&] { got = channel.receive(); });
    // The pause makes it likely that the receiver waits first, but the result is the same either
    // way.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    channel.send(std::make_unique<int>(42));
    receiver.join();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, 42);
}

TEST(Channel, WaitingSendersAreServedInTheOrderInWhichTheyBeganToWait) {
    constexpr int Senders = 40;
    Channel<int> channel;
    std::vector<std::thread> threads;
    for (int i = 0; i < Senders; ++i) {
        threads.emplace_back([&channel, i] { channel.send(i); });
        // Starting each thread only once the one before is waiting fixes the queue order, which
        // thread start-up alone would not.
        waitForSenders(channel, static_cast<std::size_t>(i) + 1);
    }
    for (int i = 0; i < Senders; ++i) EXPECT_EQ(channel.receive(), i);
    for (auto& t : threads) t.join();
}

TEST(Channel, ManySendersAndOneReceiverLoseNothing) {
    constexpr int Senders = 8;
    constexpr int PerSender = 200;
    Channel<int> channel;
    std::vector<std::thread> threads;
    for (int s = 0; s < Senders; ++s) {
        threads.emplace_back([&channel, s] {
            for (int i = 0; i < PerSender; ++i) channel.send(s * PerSender + i);
        });
    }
    std::vector<int> lastOf(Senders, -1);
    for (int k = 0; k < Senders * PerSender; ++k) {
        // The value holds its sender and position: 617 is sender 3, position 17. Starting at -1
        // lets position 0 pass the strict comparison.
        const int v = channel.receive();
        // One sender's values arrive in the order it sent them.
        EXPECT_GT(v % PerSender, lastOf[static_cast<std::size_t>(v / PerSender)]);
        lastOf[static_cast<std::size_t>(v / PerSender)] = v % PerSender;
    }
    for (auto& t : threads) t.join();
    for (const int last : lastOf) EXPECT_EQ(last, PerSender - 1);
}

TEST(CompletionCounter, WaitReturnsWhenEveryRaisedCompletionIsLowered) {
    CompletionCounter wg;
    wg.wait();  // nothing raised: returns at once
    // All six are raised before any thread starts, so the count cannot reach zero until the last
    // lower.
    wg.raise(6);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            wg.lower();
            wg.lower();
        });
    }
    wg.wait();
    EXPECT_EQ(wg.count(), 0);
    for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace qvaro
