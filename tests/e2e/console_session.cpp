#include "console_session.h"

namespace qvaro::e2e {

int ConsoleSession::occurrences(std::string_view untrimmed) {
    // Rows are searched one by one, and rows lose their blanks at the end, so
    // the text does too.
    const std::string text = trimRight(untrimmed);
    int count = 0;
    for (const auto& row : transcript()) {
        for (auto at = row.find(text); at != std::string::npos;
             at = row.find(text, at + text.size()))
            ++count;
    }
    return count;
}

bool ConsoleSession::waitForText(std::string_view text, int count,
                                 std::chrono::milliseconds timeout) {
    return waitUntil([&] { return occurrences(text) >= count; }, timeout);
}

std::string trimRight(std::string_view row) {
    const auto end = row.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(row.substr(0, end + 1));
}

}  // namespace qvaro::e2e
