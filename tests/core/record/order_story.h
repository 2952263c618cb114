#pragma once
// Records of one question and its answer under the orders without a sequencer,
// event by event as the program records them (examples/question-answer.txt with
// --seed 3): Main asks, User 1 answers a second after displaying the question,
// and the question takes 5 s to reach User 3, the answer 1 s.

#include <string>
#include <string_view>
#include <vector>

#include "core/story/comparison_runs.h"
#include "core/story/run_record.h"

namespace qvaro::test {

// The story under `order` ("none", "fifo", "causal" or "agreed"), the answer's
// word as given: it may hold any bytes.
RunRecord questionAnswerStory(std::string_view order, const std::string& answer = "Yes");

// Main sends "A" then "B" to its one user under fifo order; "B" arrives first and
// is held back until "A" has been displayed.
RunRecord fifoHoldBackStory();

// A scenario file's text computed under each of `orders` with seed 3, as --compare
// computes it.
std::vector<ComparedRun> comparedScenario(const std::string& text,
                                          const std::vector<OrderName>& orders);

// examples/group-chat.txt under the sequencer with seed 3, as the program computes
// it: the sequencer numbers the messages as they reach it, so by line (Lunch?,
// Photo, Yes!, Welcome) they get the numbers 1, 4, 3, 2.
RunRecord groupChatStory();

}  // namespace qvaro::test
