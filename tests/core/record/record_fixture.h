#pragma once
// Run records as a seeded run makes them, scripted for tests: every user takes the
// copies in an order of its own, holding back the early ones.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/story/run_record.h"

namespace qvaro::testing {

inline constexpr std::int64_t Second = 1'000'000'000;

struct ScriptedMessage {
    std::string type;
    std::string word;
    std::int64_t pause = Second;  // before this message; the first message's is ignored
};

// Messages 1..n of types text, image, video in turn, words "m1", "m2", ..., one second apart.
inline std::vector<ScriptedMessage> plainMessages(std::size_t count) {
    static const char* const types[] = {"text", "image", "video"};
    std::vector<ScriptedMessage> messages;
    for (std::size_t k = 0; k < count; ++k) {
        messages.push_back({types[k % 3], "m" + std::to_string(k + 1), Second});
    }
    return messages;
}

inline std::string boardText(const std::string& head, std::int64_t instant, const RunEvent& e,
                             bool withSeq) {
    std::string text = head + ", Timestamp " + std::to_string(1765432100 + instant / Second);
    if (withSeq) text += ", Seq " + std::to_string(e.seq);
    return text + ", Type " + e.type + ", " + e.word;
}

// The record of a run in which user u (from 1) takes the copies in orders[u - 1]
// (a permutation of 1..n). Message k leaves at the sum of the pauses; every copy
// leaves with it; user u's j-th copy (from 0) arrives at lastSend + (j + 1) s + u × 0.1 s.
// Board order: by instant, Main and the Sequencer before the users at equal instants.
inline RunRecord holdBackRecord(const std::vector<std::vector<int>>& orders,
                                std::vector<ScriptedMessage> messages = {}) {
    const std::size_t count = orders.empty() ? messages.size() : orders.front().size();
    if (messages.empty()) messages = plainMessages(count);
    RunRecord record;
    record.info.users = static_cast<int>(orders.size());
    record.info.seed = 42;

    struct Timed {
        RunEvent event;
        std::size_t made;
    };
    std::vector<Timed> timed;
    auto add = [&timed](RunEvent e) { timed.push_back({std::move(e), timed.size()}); };

    std::int64_t instant = 0;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        const ScriptedMessage& m = messages[k];
        const std::int64_t pause = k == 0 ? 0 : m.pause;
        instant += pause;
        record.info.messages.push_back({m.type, m.word, pause});
        RunEvent base;
        base.seq = k + 1;
        base.type = m.type;
        base.word = m.word;
        base.instant = instant;
        RunEvent handOver = base;
        handOver.task = MainTask;
        handOver.kind = EventKind::HandOver;
        handOver.text = boardText("SENT MESSAGE", instant, base, false);
        add(handOver);
        RunEvent sequenced = base;
        sequenced.task = SequencerTask;
        sequenced.kind = EventKind::Sequenced;
        sequenced.text = boardText("RECEIVED MESSAGE", instant, base, false);
        add(sequenced);
        for (std::size_t u = 1; u <= orders.size(); ++u) {
            RunEvent sent = base;
            sent.task = SequencerTask;
            sent.kind = EventKind::CopySent;
            sent.user = static_cast<int>(u);
            sent.text = boardText("SENT MESSAGE TO USER " + std::to_string(u), instant, base, true);
            add(sent);
        }
    }
    const std::int64_t lastSend = instant;

    for (std::size_t u = 1; u <= orders.size(); ++u) {
        std::vector<bool> buffered(count + 2, false);
        std::uint64_t next = 1;
        for (std::size_t j = 0; j < orders[u - 1].size(); ++j) {
            const auto seq = static_cast<std::uint64_t>(orders[u - 1][j]);
            const std::int64_t at = lastSend + static_cast<std::int64_t>(j + 1) * Second +
                                    static_cast<std::int64_t>(u) * Second / 10;
            const ScriptedMessage& m = messages[seq - 1];
            RunEvent e;
            e.task = userTask(static_cast<int>(u));
            e.user = static_cast<int>(u);
            e.seq = seq;
            e.type = m.type;
            e.word = m.word;
            e.instant = at;
            if (seq == next) {
                e.kind = EventKind::Displayed;
                e.text = boardText("RECEIVED MESSAGE AND DISPLAY", at, e, true);
                add(e);
                ++next;
                while (next <= count && buffered[next]) {
                    buffered[next] = false;
                    RunEvent shown = e;
                    shown.kind = EventKind::DisplayedFromBuffer;
                    shown.seq = next;
                    shown.type = messages[next - 1].type;
                    shown.word = messages[next - 1].word;
                    shown.text = boardText("DISPLAY FROM BUFFER", at, shown, true);
                    add(shown);
                    ++next;
                }
            } else {
                e.kind = EventKind::HeldBack;
                e.text = boardText("RECEIVED MESSAGE AND ADDED TO BUFFER", at, e, true);
                add(e);
                buffered[seq] = true;
            }
        }
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        return a.event.instant < b.event.instant;
    });
    for (Timed& t : timed) record.events.push_back(std::move(t.event));
    return record;
}

// Every user takes the copies in the same order.
inline RunRecord holdBackRecord(const std::vector<int>& order, int users) {
    return holdBackRecord(std::vector<std::vector<int>>(static_cast<std::size_t>(users), order));
}

// 1..n in order for every user.
inline RunRecord inOrderRecord(std::size_t messages, int users) {
    std::vector<int> order;
    for (std::size_t k = 1; k <= messages; ++k) order.push_back(static_cast<int>(k));
    return holdBackRecord(order, users);
}

inline std::size_t countKind(const RunRecord& record, EventKind kind) {
    return static_cast<std::size_t>(
        std::count_if(record.events.begin(), record.events.end(),
                      [kind](const RunEvent& e) { return e.kind == kind; }));
}

}  // namespace qvaro::testing
