#include "dialogue/introduction.h"

namespace qvaro {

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

}  // namespace qvaro
