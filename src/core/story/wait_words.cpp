/*
 * Turns a wait cause into one phrase by choosing a format per cause and filling it through
 * formatText; no state is kept.
 */
#include "core/story/wait_words.h"

#include "core/text/format.h"

namespace qvaro {

std::string waitWords(WaitCause cause, int whose, std::uint64_t line, int user,
                      std::string_view message) {
    const std::string name(message);
    switch (cause) {
        case WaitCause::None:
            return {};
        case WaitCause::FinalForgotten:
            return formatText("%s %d's final priority; User %d crashed before announcing it",
                              {name, line, whose});
        // Here the waiting user was the one down, so the phrase names `user` and leaves `whose`
        // out.
        case WaitCause::FinalWhileDown:
            return formatText("%s %d's final priority; it came while User %d was down",
                              {name, line, user});
        case WaitCause::ProposalDown:
            return formatText("User %d's proposal; User %d is down", {whose, whose});
        case WaitCause::ProposalMissed:
            return formatText("User %d's proposal; User %d was down when %s %d came",
                              {whose, whose, name, line});
    }
    // Reached only by a value that matches no case; it reads as no wait.
    return {};
}

}  // namespace qvaro
