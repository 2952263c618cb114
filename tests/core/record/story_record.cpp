/*
 * Builds run records from hand-written arrivals and replays them into what each user shows. An
 * arrival order is first turned into nanosecond instants, and the builder for instants then makes
 * the events: the sends in sequence order, then each user's displays and hold-backs. Those events
 * are sorted by instant before they are stored, so a replay of the first few of them gives the
 * state of every user at that step.
 */
#include "story_record.h"

#include <algorithm>
#include <numeric>

namespace qvaro::test {
namespace {

constexpr std::int64_t Second = 1'000'000'000;
constexpr std::int64_t FirstTimestamp = 1'765'432'100;

std::string boardLine(const std::string& head, std::int64_t instant, std::uint64_t seq,
                      const ScenarioRow& row) {
    // Integer division drops the part below a second: an instant of 2,250,000,000 adds 2.
    std::string line = head + ", Timestamp " + std::to_string(FirstTimestamp + instant / Second);
    // Sequence numbers start at 1, which leaves 0 free to mean that the line carries no Seq field.
    if (seq > 0) line += ", Seq " + std::to_string(seq);
    return line + ", Type " + row.type + ", " + row.word;
}

RunEvent makeEvent(TaskIndex task, EventKind kind, int user, std::uint64_t seq,
                   std::int64_t instant, const ScenarioRow& row, std::string text) {
    RunEvent event;
    event.task = task;
    event.kind = kind;
    event.user = user;
    event.seq = seq;
    event.type = row.type;
    event.word = row.word;
    event.instant = instant;
    event.text = std::move(text);
    return event;
}

}  // namespace

// Each row of `arrival` needs an entry for every message, because the sort and the loop below
// index it by message without a check. The number of rows sets the number of users.
RunRecord recordFromArrivalInstants(const std::vector<ScenarioRow>& messages,
                                    const std::vector<std::vector<std::int64_t>>& arrival) {
    RunRecord record;
    record.info.users = static_cast<int>(arrival.size());
    record.info.messages = messages;
    std::vector<RunEvent> events;

    std::vector<std::int64_t> handedAt(messages.size());
    std::int64_t now = 0;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        // The pause of the first message is ignored, so the run starts at instant 0.
        now += k == 0 ? 0 : messages[k].pause;
        handedAt[k] = now;
        const auto seq = static_cast<std::uint64_t>(k + 1);
        const ScenarioRow& row = messages[k];
        // The event keeps its number, but the text gets 0 and so shows no Seq; only the copies to
        // users are written with one.
        events.push_back(makeEvent(MainTask, EventKind::HandOver, 0, seq, now, row,
                                   boardLine("SENT MESSAGE", now, 0, row)));
        events.push_back(makeEvent(SequencerTask, EventKind::Sequenced, 0, seq, now, row,
                                   boardLine("RECEIVED MESSAGE", now, 0, row)));
        for (int u = 1; u <= record.info.users; ++u) {
            events.push_back(
                makeEvent(SequencerTask, EventKind::CopySent, u, seq, now, row,
                          boardLine("SENT MESSAGE TO USER " + std::to_string(u), now, seq, row)));
        }
    }

    for (int u = 1; u <= record.info.users; ++u) {
        const auto& instants = arrival[static_cast<std::size_t>(u - 1)];
        std::vector<std::size_t> order(messages.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return instants[a] < instants[b]; });
        std::uint64_t next = 1;
        std::map<std::uint64_t, std::int64_t> held;
        for (const std::size_t k : order) {
            const auto seq = static_cast<std::uint64_t>(k + 1);
            // A copy cannot arrive before it was handed over, so an earlier given instant is
            // raised to the hand-over.
            const std::int64_t at = std::max(instants[k], handedAt[k]);
            if (seq == next) {
                events.push_back(
                    makeEvent(userTask(u), EventKind::Displayed, u, seq, at, messages[k],
                              boardLine("RECEIVED MESSAGE AND DISPLAY", at, seq, messages[k])));
                ++next;
                // One arrival can release several held copies. With arrivals 2, 4, 1, 3, copies 2
                // and 4 are held; 1 is displayed and releases 2, then 3 is displayed and releases
                // 4.
                while (held.count(next) > 0) {
                    held.erase(next);
                    events.push_back(
                        makeEvent(userTask(u), EventKind::DisplayedFromBuffer, u, next, at,
                                  messages[next - 1],
                                  boardLine("DISPLAY FROM BUFFER", at, next, messages[next - 1])));
                    ++next;
                }
            } else {
                held[seq] = at;
                events.push_back(makeEvent(
                    userTask(u), EventKind::HeldBack, u, seq, at, messages[k],
                    boardLine("RECEIVED MESSAGE AND ADDED TO BUFFER", at, seq, messages[k])));
            }
        }
    }

    // Board order: by instant; at equal instants, in the order made above.
    std::stable_sort(events.begin(), events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.instant < b.instant; });
    // Released copies share the instant of the arrival that freed them, so only a stable sort
    // keeps their display order.
    record.events = std::move(events);
    return record;
}

RunRecord recordFromArrivalOrders(const std::vector<ScenarioRow>& messages,
                                  const std::vector<std::vector<std::uint64_t>>& arrivals) {
    // One second after the last hand-over, so every listed arrival falls after all the sends.
    const auto last = static_cast<std::int64_t>(messages.size()) * Second;
    std::vector<std::vector<std::int64_t>> instants;
    for (std::size_t u = 0; u < arrivals.size(); ++u) {
        // Each order must name every message: an entry left at `last` would sort ahead of all the
        // listed arrivals.
        std::vector<std::int64_t> at(messages.size(), last);
        for (std::size_t j = 0; j < arrivals[u].size(); ++j) {
            // Arrivals are a second apart, and each further user is a quarter second later. With 4
            // messages, the second user's first copy comes at 4 + 1 + 0.25 = 5.25 s.
            at[arrivals[u][j] - 1] = last + static_cast<std::int64_t>(j + 1) * Second +
                                     static_cast<std::int64_t>(u) * Second / 4;
        }
        instants.push_back(std::move(at));
    }
    std::vector<ScenarioRow> rows = messages;
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k].pause = k == 0 ? 0 : Second;
    return recordFromArrivalInstants(rows, instants);
}

// A step count beyond the end of the record gives the final state, and 0 gives users with nothing
// displayed or held.
std::vector<UserAtStep> usersAfter(const RunRecord& record, std::size_t steps) {
    std::vector<UserAtStep> users(static_cast<std::size_t>(record.info.users));
    for (std::size_t i = 0; i < steps && i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        const int u = userOfTask(event.task);
        // Events whose task belongs to no user of this run count as steps but change nothing.
        if (u < 1 || u > record.info.users) continue;
        UserAtStep& user = users[static_cast<std::size_t>(u - 1)];
        switch (event.kind) {
            case EventKind::Displayed:
                user.displayed.push_back(event.seq);
                break;
            case EventKind::HeldBack:
                user.buffer[event.seq] = event.word;
                break;
            case EventKind::DisplayedFromBuffer:
                // A held copy leaves the buffer in the same step that displays it, so it is never
                // in both places.
                user.buffer.erase(event.seq);
                user.displayed.push_back(event.seq);
                break;
            default:
                break;
        }
    }
    return users;
}

}  // namespace qvaro::test
