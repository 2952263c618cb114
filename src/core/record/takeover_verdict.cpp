// What a standby's takeover did to the numbering, from the record's facts: the
// numbers the sequencer and the standby each gave (their Sequenced events), the
// numbers the standby declared void, and what each user displayed under them.

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/record/verdict.h"

namespace qvaro {

TakeoverJudged judgeTakeover(const RunRecord& record) {
    TakeoverJudged judged;
    if (!record.info.standby) return judged;
    std::map<std::uint64_t, const RunEvent*> bySequencer;
    std::map<std::uint64_t, const RunEvent*> byStandby;
    std::set<std::uint64_t> voided;
    for (const RunEvent& event : record.events) {
        const bool standby = isStandbyTask(record.info, event.task);
        if (standby && event.kind == EventKind::TakeoverStarted) judged.happened = true;
        if (standby && event.kind == EventKind::NumberVoid) voided.insert(event.seq);
        if (event.kind != EventKind::Sequenced) continue;
        if (event.task == SequencerTask) bySequencer.try_emplace(event.seq, &event);
        if (standby) byStandby.try_emplace(event.seq, &event);
    }
    for (const auto& [seq, second] : byStandby) {
        const auto first = bySequencer.find(seq);
        if (first == bySequencer.end() || first->second->line == second->line) continue;
        judged.givenTwice.push_back(
            {seq, first->second->line, first->second->word, second->line, second->word});
    }
    // The standby numbers above every void number, so a display under one is
    // the sequencer's copy.
    std::set<std::pair<int, std::uint64_t>> seen;
    for (const RunEvent& event : record.events) {
        if (!isDisplayEvent(event.kind) || voided.count(event.seq) == 0) continue;
        if (isStandbyTask(record.info, event.task)) continue;
        const int user = userOfTask(event.task);
        if (user < 1 || !seen.insert({user, event.seq}).second) continue;
        judged.voidDisplayed.push_back({user, event.seq, event.line, event.word});
    }
    std::sort(judged.voidDisplayed.begin(), judged.voidDisplayed.end(),
              [](const VoidDisplayed& a, const VoidDisplayed& b) {
                  return std::pair(a.user, a.seq) < std::pair(b.user, b.seq);
              });
    return judged;
}

}  // namespace qvaro
