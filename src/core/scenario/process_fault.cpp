/*
 * Puts a process and its fault into words, the second built on the first: process 0 with Crash
 * reads "the sequencer crashes".
 */
#include "core/scenario/process_fault.h"

namespace qvaro {

std::string processName(int process) {
    return process == SequencerProcess ? std::string("the sequencer")
                                       : std::string("User ").append(std::to_string(process));
}

std::string faultText(const ProcessFault& fault) {
    return processName(fault.process)
        .append(fault.kind == ProcessFault::Kind::Crash ? " crashes" : " restarts");
}

}  // namespace qvaro
