/*
 * Gives the priority of an agreement's event as text, letting through the four proposal and final
 * kinds and reading number 0 as no priority.
 */
#include "core/record/agreed_priority.h"

#include "core/story/priority.h"

namespace qvaro {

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
    return event.priority.number != 0 ? priorityText(event.priority) : "";
}

}  // namespace qvaro
