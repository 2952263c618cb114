/*
 * Puts each copy on its way, either on a thread of its own or in its user's scheduler, due at the
 * run time it leaves plus its delay.
 */
#include "simulation/links.h"

#include <thread>
#include <utility>

namespace qvaro {

void TaskPerCopyLinks::send(int user, MulticastMessage copy) {
    startDelivery(*multicast_[static_cast<std::size_t>(user) - 1], std::move(copy), link_);
}

ScheduledLinks::ScheduledLinks(MulticastList multicast, const RunTime& time, DelayPlan plan,
                               LinkDeps link)
    : time_(time), plan_(std::move(plan)), link_(link) {
    for (const auto& channel : multicast) {
        schedulers_.push_back(std::make_unique<DeliveryScheduler>(*channel, time));
        // The detached thread holds a bare pointer: the unique_ptr keeps the scheduler's address
        // fixed while the vector grows, and this object must outlive the thread.
        std::thread(&DeliveryScheduler::run, schedulers_.back().get()).detach();
    }
}

void ScheduledLinks::send(int user, MulticastMessage copy) {
    const std::int64_t delay = copyDelay(plan_, copy, user, link_);
    const std::int64_t leaves = time_.now();
    // Compares before adding, so a huge delay gives EndOfTime instead of overflowing.
    const std::int64_t arrives = delay > EndOfTime - leaves ? EndOfTime : leaves + delay;
    schedulers_[static_cast<std::size_t>(user) - 1]->add(std::move(copy), arrives);
}

}  // namespace qvaro
