#include "record/replay_page.h"

namespace qvaro {

// Placeholder until the page is built.
std::string renderReplayPage(const RunRecord&) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Q-VARO replay</title></head>"
           "<body></body></html>\n";
}

}  // namespace qvaro
