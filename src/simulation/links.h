#pragma once
// How the sequencer puts copies on their way: a delivery task per copy, as an
// unprepared run has, or one scheduler per user for unseeded runs that are sped
// up or prepared by a scenario file. Seeded runs tell one story (story_links.h).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "simulation/channel.h"
#include "simulation/delay_plan.h"
#include "simulation/delivery_scheduler.h"
#include "simulation/link.h"
#include "simulation/messages.h"
#include "simulation/run_time.h"

namespace qvaro {

// The user channels in user order: the sending ends of the deliveries.
using MulticastList = std::span<const std::unique_ptr<Channel<MulticastMessage>>>;

class Links {
public:
    virtual ~Links() = default;
    // Puts the copy on its way to user (from 1) and returns at once.
    virtual void send(int user, MulticastMessage copy) = 0;
    // Every copy of message seq is on its way.
    virtual void sequenced(std::uint64_t seq) = 0;

    // Recovery. Whether the sequencer tells every user the last number after seq.
    virtual bool announcesLast(std::uint64_t) const { return false; }
    // Puts the announcement of the last number on its way to user; never lost.
    virtual void announceLast(int, std::uint64_t) {}
    // User asks the sequencer for seq again, at run-time instant `at`.
    virtual void requestResend(int, std::uint64_t, int, std::int64_t) {}
    // User waits for seq from `at` on; when it is still missing after the resend
    // timeout, the user hears of it.
    virtual void startResendTimer(int, std::uint64_t, std::int64_t) {}
    // User has finished with what it last took from its channel.
    virtual void handled(int) {}
    // User has answered whether it is stuck.
    virtual void stuckChecked() {}
};

// One delivery task per copy: sleeps out its delay, then hands the copy over.
class TaskPerCopyLinks final : public Links {
public:
    TaskPerCopyLinks(MulticastList multicast, LinkDeps link) : multicast_(multicast), link_(link) {}
    void send(int user, MulticastMessage copy) override;
    void sequenced(std::uint64_t) override {}

private:
    MulticastList multicast_;
    LinkDeps link_;
};

// One scheduler task per user, for unseeded runs that are sped up or prepared:
// a copy is due at the run time it left plus its delay.
class ScheduledLinks final : public Links {
public:
    // Starts the schedulers' tasks.
    ScheduledLinks(MulticastList multicast, const RunTime& time, DelayPlan plan, LinkDeps link);
    void send(int user, MulticastMessage copy) override;
    void sequenced(std::uint64_t) override {}

private:
    const RunTime& time_;
    DelayPlan plan_;
    LinkDeps link_;
    std::vector<std::unique_ptr<DeliveryScheduler>> schedulers_;
};

}  // namespace qvaro
