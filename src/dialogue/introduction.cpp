/*
 * Supplies the text shown under the banner, either fixed or put together for the options of a run.
 * runIntroduction appends its sentences in reading order and picks the wording from three cases: a
 * comparison of orders, one order with a sequencer, and one order without.
 */
#include "dialogue/introduction.h"

#include "core/text/format.h"

namespace qvaro {

// Ends without a line feed, as does the text of runIntroduction; printBannerAndIntroduction adds
// the closing ones.
const std::string_view IntroductionText =
    "This is a visualization of how Q-VARO deal with messages that are not received in order.\n"
    "Please enter the messages that will be used in visualization. It will be played in same "
    "order and interval.\n"
    "Note that the time that each messages are sent to sequencer is time you used before submit "
    "another message.\n"
    "There are 3 types of message you can choose from. \n"
    "Each of them has the difference communication time delay from sequencer to the user.\n"
    "- Text (1 second + random communication time)\n"
    "- Image (5 seconds + random communication time)\n"
    "- Video. (10 seconds + random communication time)\n"
    "The random communication time is calculated when the sequencer forward message to each "
    "user. (range between 0-5 seconds)";

std::string runIntroduction(const IntroductionSettings& settings) {
    const bool comparison = !settings.compared.empty();
    // A comparison overrides the sequencer setting, which is true by default. Without this, a
    // comparison would claim that the sequencer forwards the messages in every order compared.
    const bool sequencer = settings.sequencer && !comparison;
    std::string text =
        "This is a visualization of how Q-VARO deals with messages that are not received in "
        "order.\n";
    const char* const users = settings.users == 1 ? "user" : "users";
    if (comparison) {
        std::string orders;
        for (std::size_t i = 0; i < settings.compared.size(); ++i) {
            // The separator goes before each name but the first, and the last one gets "and":
            // three names A, B, C become "A, B and C", two become "A and B".
            if (i > 0) orders += i + 1 == settings.compared.size() ? " and " : ", ";
            orders += settings.compared[i];
        }
        text += formatText(
            "This run has %d %s and compares the %s %s on the same network.\n",
            {settings.users, users, settings.compared.size() == 1 ? "order" : "orders", orders});
    } else {
        text += formatText("This run has %d %s and order %s: %s.\n",
                           {settings.users, users, settings.order,
                            sequencer ? "a sequencer numbers every message and each user "
                                        "displays the numbers in sequence"
                                      : "every copy goes straight from its sender to each "
                                        "user, without a sequencer"});
    }
    if (settings.scenarioRead) {
        text +=
            "The messages come from the scenario file and are shown below; they will be played "
            "in the same order and at the same intervals.\n";
    } else {
        // The sentence is left open here, because its end depends on whether there is a sequencer
        // to send to.
        text +=
            "Please enter the messages that will be used in visualization. They will be "
            "played in the same order and at the same intervals: the time you take before "
            "each entry, to the millisecond, is the pause before that message is sent";
        text += sequencer ? " to the sequencer.\n" : ".\n";
    }
    text +=
        "There are 3 types of message, each with its own communication "
        "time delay from ";
    // The comparison must be tested first: `sequencer` is false there too, so the last wording
    // would otherwise be chosen.
    text += comparison  ? "the sequencer, or from the sender without one, to each user:\n"
            : sequencer ? "the sequencer to the user:\n"
                        : "its sender to each user:\n";
    text +=
        "- Text (1 second + random communication time)\n"
        "- Image (5 seconds + random communication time)\n"
        "- Video (10 seconds + random communication time)\n"
        "The random communication time is 0 to 4 whole seconds, drawn for each copy when ";
    // Completes "drawn for each copy when". A comparison takes the general wording, which holds
    // with or without a sequencer.
    text += sequencer ? "the sequencer forwards the message to each user." : "it is sent.";
    return text;
}

}  // namespace qvaro
