#include "core/record/agreed_priority.h"

#include <string_view>

namespace qvaro {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string agreedPriority(const RunEvent& event) {
    switch (event.kind) {
        case EventKind::ProposalSent:
        case EventKind::ProposalReceived:
        case EventKind::FinalSent:
        case EventKind::FinalReceived:
            break;
        default:
            return "";
    }
    // "SENT PROPOSAL 1.2 TO MAIN, at 4.0 s, …": the number.number before the first
    // comma, ahead of the time stamp and the word (which may hold any bytes).
    std::string_view head = event.text;
    head = head.substr(0, head.find(", "));
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (!isDigit(head[i]) || (i > 0 && isDigit(head[i - 1]))) continue;
        std::size_t end = i;
        while (end < head.size() && isDigit(head[end])) ++end;
        if (end + 1 >= head.size() || head[end] != '.' || !isDigit(head[end + 1])) continue;
        std::size_t last = end + 1;
        while (last < head.size() && isDigit(head[last])) ++last;
        return std::string(head.substr(i, last - i));
    }
    return "";
}

}  // namespace qvaro
