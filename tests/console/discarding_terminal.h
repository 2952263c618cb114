#pragma once
// A console of 120 columns and 50 rows that throws every drawing away: for runs
// whose board is checked in memory, however large it grows.

#include <span>
#include <string_view>

#include "console/terminal.h"

namespace qvaro {

class DiscardingTerminal final : public Terminal {
public:
    void write(std::string_view) override {}
    int windowColumns() override { return 120; }
    int reachableRows() override { return 50; }
    void drawRows(int, std::span<const std::string_view>) override {}
};

}  // namespace qvaro
