/*
 * Gives each event of a run its vector clock by walking the events in dependency order instead of
 * board order. It first counts what each event waits for, then finishes events from a stack of
 * those that wait for nothing. Finishing one fills its row in the shared table and releases its
 * successors, so a row is complete before a released event copies or merges it. A cycle is broken
 * by forcing the earliest unfinished event.
 */
#include "core/record/vector_clocks.h"

#include <algorithm>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"

namespace qvaro {

VectorClocks computeVectorClocks(const RunRecord& record,
                                 const std::vector<std::ptrdiff_t>& sends) {
    const auto& events = record.events;
    const std::size_t count = events.size();
    VectorClocks clocks;
    // One entry per task that logs events; `column` finds a task's entry.
    std::vector<int> column(MaxRecordTasks, -1);
    // The 0 is just a mark; the next loop walks the slots upward and replaces it with the real
    // column.
    for (const RunEvent& event : events) column[taskSlot(event.task)] = 0;
    for (std::size_t slot = 0; slot < column.size(); ++slot) {
        if (column[slot] < 0) continue;
        column[slot] = static_cast<int>(clocks.tasks.size());
        clocks.tasks.push_back(static_cast<TaskIndex>(slot));
    }
    const std::size_t width = clocks.tasks.size();
    clocks.values.assign(count * width, 0);

    // What each event waits for: the task's previous event and the send it receives.
    std::vector<std::ptrdiff_t> previous(count, NoEvent);
    std::vector<std::ptrdiff_t> awaitedSend(count, NoEvent);
    std::vector<std::ptrdiff_t> lastOfTask(width, NoEvent);
    std::vector<int> waitingOn(count, 0);
    std::vector<std::vector<std::size_t>> sendReaders(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto task = static_cast<std::size_t>(column[taskSlot(events[i].task)]);
        previous[i] = lastOfTask[task];
        lastOfTask[task] = static_cast<std::ptrdiff_t>(i);
        if (previous[i] != NoEvent) ++waitingOn[i];
        // An index past the events fails the comparison, and so does a negative one once cast, so
        // such a receive counts as having no send.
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
            // A reader forced ahead to break a cycle is already done and must not be queued again.
            // The task's next event needs no such test, because an event is forced only after its
            // predecessor is done.
            if (!done[reader] && --waitingOn[reader] == 0) ready.push_back(reader);
        }
    };

    std::size_t finished = 0;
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
        const auto task = static_cast<std::size_t>(column[taskSlot(events[i].task)]);
        std::uint64_t* clock = clocks.values.data() + i * width;
        if (previous[i] != NoEvent) {
            const std::uint64_t* before =
                clocks.values.data() + static_cast<std::size_t>(previous[i]) * width;
            std::copy(before, before + width, clock);
        }
        // A send with clock [1, 0] received as the other task's first event: the row starts at [0,
        // 0], ticks to [0, 1] and merges to [1, 1].
        ++clock[task];
        if (awaitedSend[i] != NoEvent && done[static_cast<std::size_t>(awaitedSend[i])]) {
            const std::uint64_t* sent =
                clocks.values.data() + static_cast<std::size_t>(awaitedSend[i]) * width;
            for (std::size_t t = 0; t < width; ++t) clock[t] = std::max(clock[t], sent[t]);
        }
        done[i] = true;
        ++finished;
        release(i);
    }
    return clocks;
}

}  // namespace qvaro
