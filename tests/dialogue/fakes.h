#pragma once
// Stand-ins for the console, the wall clock and a person typing, for driving the
// dialogue in tests without a terminal or real seconds.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal.h"
#include "dialogue/answer.h"
#include "simulation/clock.h"

namespace qvaro {

// A console of a fixed width that keeps everything written to it; of width 0,
// a file or a pipe.
class FakeTerminal final : public Terminal {
public:
    explicit FakeTerminal(int columns = 80) : columns_(columns) {}
    std::string written;
    int writes = 0;
    void write(std::string_view bytes) override {
        written.append(bytes);
        ++writes;
    }
    int windowColumns() override { return columns_; }
    int reachableRows() override { return 0; }
    void drawRows(int, std::span<const std::string_view>) override {}

private:
    int columns_;
};

// A wall clock that only moves when told to; every reading may add `tick`
// nanoseconds afterwards, so two readings in a row can be told apart.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start, std::int64_t tick = 0) : now(start), tick_(tick) {}
    std::int64_t now;
    int readings = 0;
    std::int64_t nowNanos() override {
        ++readings;
        const std::int64_t value = now;
        now += tick_;
        return value;
    }

private:
    std::int64_t tick_;
};

// One line typed after a pause: the clock moves on by `pause` nanoseconds (which
// may be negative, a clock set back) just before the line arrives.
struct TypedLine {
    std::int64_t pause;
    std::string text;
};

// A person at a terminal: every read returns the next typed line, so nothing of a
// later line is available before the reader asks for it.
class TypingSource final : public ByteSource {
public:
    TypingSource(ManualClock& clock, std::vector<TypedLine> lines)
        : clock_(clock), lines_(std::move(lines)) {}
    std::size_t read(std::span<char> buffer) override {
        if (next_ == lines_.size()) return 0;
        if (offset_ == 0) clock_.now += lines_[next_].pause;
        const std::string& text = lines_[next_].text;
        const std::size_t count = std::min(buffer.size(), text.size() - offset_);
        std::memcpy(buffer.data(), text.data() + offset_, count);
        offset_ += count;
        if (offset_ == text.size()) {
            ++next_;
            offset_ = 0;
        }
        return count;
    }
    std::size_t linesTaken() const { return next_; }

private:
    ManualClock& clock_;
    std::vector<TypedLine> lines_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
};

inline constexpr std::int64_t Second = 1'000'000'000;
inline constexpr std::int64_t Millisecond = 1'000'000;

}  // namespace qvaro
