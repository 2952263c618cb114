#include "simulation/link.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace qvaro {

std::int64_t drawDelay(std::string_view messageType, const LinkDeps& deps, int* drawn) {
    const std::int64_t sleepDuration = fixedDelay(messageType);
    deps.random.reseed(static_cast<std::uint64_t>(deps.clock.nowNanos()));
    const auto k = static_cast<std::int64_t>(deps.random.below(5));
    if (drawn != nullptr) *drawn = static_cast<int>(k);
    return sleepDuration + k * NanosPerSecond;
}

void sendMulticastMessage(Channel<MulticastMessage>& c, MulticastMessage msg, LinkDeps deps) {
    deps.sleeper.sleepFor(drawDelay(msg.messageType, deps, &msg.drawn));
    c.send(std::move(msg));
}

void startDelivery(Channel<MulticastMessage>& c, MulticastMessage msg, LinkDeps deps) {
    // One thread per delivery: it spends its life asleep, then in one hand-over.
    // When the system has no thread to spare, wait for earlier deliveries to end
    // rather than give up the message.
    while (true) {
        try {
            std::thread([&c, msg, deps]() mutable {
                sendMulticastMessage(c, std::move(msg), deps);
            }).detach();
            return;
        } catch (const std::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace qvaro
