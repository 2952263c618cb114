/*
 * Gives each event a vector clock by walking the record in dependency order instead of record
 * order. An event becomes ready when its task's previous event and the send it receives are both
 * finished, and finishing one event releases those that waited for it. If nothing is ready while
 * events remain, the dependencies form a cycle, and the earliest open event is processed without
 * its send so that the walk still ends.
 */
#include "record/vector_clocks.h"

#include <algorithm>

#include "record/event_links.h"

namespace qvaro {

VectorClocks computeVectorClocks(const RunRecord& record,
                                 const std::vector<std::ptrdiff_t>& sends) {
    const auto& events = record.events;
    const std::size_t count = events.size();
    VectorClocks clocks;
    for (const RunEvent& event : events) {
        clocks.tasks =
            std::max(clocks.tasks, static_cast<std::size_t>(std::max(event.task, 0)) + 1);
    }
    // One flat table: event i's clock is the row of clocks.tasks slots that starts at i *
    // clocks.tasks. Negative task numbers share slot 0.
    clocks.values.assign(count * clocks.tasks, 0);

    // What each event waits for: the task's previous event and the send it receives.
    std::vector<std::ptrdiff_t> previous(count, NoEvent);
    std::vector<std::ptrdiff_t> awaitedSend(count, NoEvent);
    std::vector<std::ptrdiff_t> lastOfTask(clocks.tasks, NoEvent);
    std::vector<int> waitingOn(count, 0);
    std::vector<std::vector<std::size_t>> sendReaders(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto task = static_cast<std::size_t>(std::max(events[i].task, 0));
        previous[i] = lastOfTask[task];
        lastOfTask[task] = static_cast<std::ptrdiff_t>(i);
        if (previous[i] != NoEvent) ++waitingOn[i];
        // A sends list shorter than the events, or an index past the record, leaves the receive
        // with no awaited send, so it follows only its own task.
        if (isReceiveEvent(events[i].kind) && i < sends.size() && sends[i] != NoEvent &&
            static_cast<std::size_t>(sends[i]) < count) {
            awaitedSend[i] = sends[i];
            sendReaders[static_cast<std::size_t>(sends[i])].push_back(i);
            ++waitingOn[i];
        }
    }
    std::vector<std::ptrdiff_t> next(count, NoEvent);
    for (std::size_t i = 0; i < count; ++i) {
        if (previous[i] != NoEvent)
            next[static_cast<std::size_t>(previous[i])] = static_cast<std::ptrdiff_t>(i);
    }

    std::vector<bool> done(count, false);
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < count; ++i) {
        if (waitingOn[i] == 0) ready.push_back(i);
    }
    auto release = [&](std::size_t i) {
        if (next[i] != NoEvent && --waitingOn[static_cast<std::size_t>(next[i])] == 0) {
            ready.push_back(static_cast<std::size_t>(next[i]));
        }
        for (std::size_t reader : sendReaders[i]) {
            if (!done[reader] && --waitingOn[reader] == 0) ready.push_back(reader);
        }
    };

    std::size_t finished = 0;
    // Moves only forward, because done is never cleared, so all searches for an open event
    // together cost one pass.
    std::size_t earliestOpen = 0;
    while (finished < count) {
        std::size_t i = 0;
        if (!ready.empty()) {
            i = ready.back();
            ready.pop_back();
            if (done[i]) continue;
        } else {
            // Stuck on a cycle: every earlier event is done, so only a send can be missing.
            while (done[earliestOpen]) ++earliestOpen;
            i = earliestOpen;
        }
        const std::size_t task = static_cast<std::size_t>(std::max(events[i].task, 0));
        std::uint64_t* clock = clocks.values.data() + i * clocks.tasks;
        if (previous[i] != NoEvent) {
            const std::uint64_t* before =
                clocks.values.data() + static_cast<std::size_t>(previous[i]) * clocks.tasks;
            std::copy(before, before + clocks.tasks, clock);
        }
        ++clock[task];
        // On a cycle the send may be unfinished and its row not yet filled in, so it is left out.
        // Normally, a task 1 whose first event receives a send stamped {1, 0} counts itself to {0,
        // 1} and ends at {1, 1}.
        if (awaitedSend[i] != NoEvent && done[static_cast<std::size_t>(awaitedSend[i])]) {
            const std::uint64_t* sent =
                clocks.values.data() + static_cast<std::size_t>(awaitedSend[i]) * clocks.tasks;
            for (std::size_t t = 0; t < clocks.tasks; ++t) clock[t] = std::max(clock[t], sent[t]);
        }
        done[i] = true;
        ++finished;
        release(i);
    }
    return clocks;
}

}  // namespace qvaro
