#pragma once
// The copies on their way to one user in an unseeded run that is sped up or
// prepared, kept by one task instead of a sleeping task each: handed over in
// order of (arrival instant, sequence number) once the wall clock reaches the
// arrival's showing instant.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <vector>

#include "simulation/channel.h"
#include "simulation/messages.h"
#include "simulation/run_time.h"

namespace qvaro {

class DeliveryScheduler {
public:
    DeliveryScheduler(Channel<MulticastMessage>& out, const RunTime& time)
        : out_(out), time_(time) {}
    DeliveryScheduler(const DeliveryScheduler&) = delete;
    DeliveryScheduler& operator=(const DeliveryScheduler&) = delete;

    // A copy that reaches the user at run-time instant arrivesAt.
    void add(MulticastMessage copy, std::int64_t arrivesAt);

    // The task: hands the copies over as they fall due, forever.
    [[noreturn]] void run();

    // Copies not yet handed over.
    std::size_t pending();

private:
    struct Entry {
        std::int64_t at;
        std::uint64_t seq;
        int attempt;
        std::uint64_t order;  // ties of instant, number and attempt keep the order of adding
        MulticastMessage copy;
        bool operator>(const Entry& other) const {
            if (at != other.at) return at > other.at;
            if (seq != other.seq) return seq > other.seq;
            if (attempt != other.attempt) return attempt > other.attempt;
            return order > other.order;
        }
    };

    Channel<MulticastMessage>& out_;
    const RunTime& time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
    std::uint64_t added_ = 0;
};

}  // namespace qvaro
