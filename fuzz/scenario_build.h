#pragma once
// Scenarios built from fuzz bytes the way code could build them: odd pauses,
// words of any bytes, any plans, crashes and restarts; and what reading a saved
// scenario gives back.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/scenario/scenario_file.h"

namespace qvaro::fuzz {

// Plans are built for at most this many users.
inline constexpr int MostUsers = 9;

// Takes bytes from the front of the input, zeros once it is used up.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    bool empty() const { return data_.empty(); }
    std::uint8_t byte() {
        if (data_.empty()) return 0;
        const auto value = static_cast<std::uint8_t>(data_[0]);
        data_.remove_prefix(1);
        return value;
    }
    std::string_view take(std::size_t count) {
        count = std::min(count, data_.size());
        const std::string_view taken = data_.substr(0, count);
        data_.remove_prefix(count);
        return taken;
    }

private:
    std::string_view data_;
};

inline std::int64_t pauseFrom(Bytes& bytes) {
    const std::uint8_t kind = bytes.byte();
    if (kind < 128) return static_cast<std::int64_t>(kind) * 250'000'000;  // 0 to 31.75 s
    std::uint64_t raw = 0;
    for (int k = 0; k < 8; ++k) raw = (raw << 8) | bytes.byte();
    std::int64_t value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;  // anything, negative and huge included
}

// A fault that makes sense where it stands, with any pause: a crash of a process
// that is up or a restart of a user that is down (the sequencer stays down), just
// before the message built last or just after it. `down` follows the faults in the
// order of the file.
inline void addFault(Bytes& bytes, Scenario& scenario, std::array<bool, MostUsers + 1>& down) {
    const std::uint8_t code = bytes.byte();
    const int process = code % (MostUsers + 1);  // 0 the sequencer
    const auto index = static_cast<std::size_t>(process);
    if (down[index] && process == SequencerProcess) return;
    ProcessFault fault;
    fault.kind = down[index] ? ProcessFault::Kind::Restart : ProcessFault::Kind::Crash;
    fault.process = process;
    fault.waitDuration = pauseFrom(bytes);
    fault.after = scenario.messages.size();
    // Before the last message only when no fault stands after it already.
    const bool before = (code & 0x80) != 0 &&
                        (scenario.faults.empty() || scenario.faults.back().after < fault.after);
    if (before) --fault.after;
    down[index] = fault.kind == ProcessFault::Kind::Crash;
    scenario.faults.push_back(fault);
}

// Messages, each with a word of up to 255 bytes of anything, and now and then a
// fault, until the bytes are used up.
inline Scenario scenarioFrom(Bytes& bytes) {
    static const char* const types[] = {"text", "image", "video", "TEXT", "Video", "", "end"};
    Scenario scenario;
    std::array<bool, MostUsers + 1> down{};
    while (!bytes.empty()) {
        MessagesQueue message;
        message.waitDuration = pauseFrom(bytes);
        message.incomingMessage.messageType = types[bytes.byte() % 7];
        message.incomingMessage.message = std::string(bytes.take(bytes.byte()));
        message.timestamp = static_cast<std::int64_t>(bytes.byte());
        std::vector<CopyPlan> plans(bytes.byte() % (MostUsers + 1));
        for (CopyPlan& plan : plans) {
            const std::uint8_t code = bytes.byte();
            plan.kind = static_cast<CopyPlan::Kind>(code % 3);
            plan.extraSeconds = static_cast<int>(code / 3) - 20;
        }
        scenario.messages.push_back(std::move(message));
        const std::uint8_t last = bytes.byte();
        if (last % 8 != 0) scenario.copies.push_back(std::move(plans));
        if (last >= 0xC0) addFault(bytes, scenario, down);
    }
    return scenario;
}

// The scenario as reading it back gives it: each timestamp the sum of the
// pauses up to it, the faults' before it included.
inline Scenario withReadTimestamps(Scenario scenario) {
    std::int64_t elapsed = 0;
    std::size_t nextFault = 0;
    for (std::size_t k = 0; k < scenario.messages.size(); ++k) {
        for (; nextFault < scenario.faults.size() && scenario.faults[nextFault].after <= k;
             ++nextFault)
            elapsed += scenario.faults[nextFault].waitDuration;
        elapsed += scenario.messages[k].waitDuration;
        scenario.messages[k].timestamp = elapsed;
    }
    return scenario;
}

}  // namespace qvaro::fuzz
