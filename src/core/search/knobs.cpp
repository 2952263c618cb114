/*
 * Lists what can be varied in a lesson's network as knobs, and writes chosen values back into a
 * lesson. lessonKnobs records for each knob the value the lesson has by itself, fixed or drawn
 * from the seed, and originValues lifts these into a vector. Knobs and values are matched by
 * index, so the order in which lessonKnobs pushes them must be kept by whoever holds such a
 * vector. setKnob stores a value in the fields lessonKnobs reads, where it takes the place of the
 * seed's draw.
 */
#include "core/search/knobs.h"

#include <cstddef>

namespace qvaro {

std::vector<Knob> lessonKnobs(const SearchLesson& lesson, bool losses) {
    const StoryPlan& plan = lesson.plan;
    const bool sequencer = plan.order == OrderName::Sequencer;
    std::vector<Knob> knobs;
    for (std::size_t i = 0; i < lesson.messages.size(); ++i) {
        const std::uint64_t line = i + 1;
        const MessagesQueue& entry = lesson.messages[i];
        // Only the sequencer's runs send a user's message up a link.
        if (sequencer && entry.sender >= 1) {
            Knob uplink{Knob::Kind::Uplink, line, entry.sender, 0, false};
            // A negative uplinkExtra means that the lesson fixes nothing, so the seed's draw is
            // the origin; 0 is a fixed value.
            uplink.origin = entry.uplinkExtra >= 0 ? entry.uplinkExtra
                                                   : seededUplinkSeconds(plan, line, entry.sender);
            knobs.push_back(uplink);
        }
        // Stands in for the row of a message that plan.copies does not reach, so that fixed can be
        // a reference either way.
        const std::vector<CopyPlan> none;
        const std::vector<CopyPlan>& fixed = i < plan.copies.size() ? plan.copies[i] : none;
        for (int user = 1; user <= plan.users; ++user) {
            // Without a sequencer a sender displays its own message at once.
            if (!sequencer && user == entry.sender) continue;
            const auto u = static_cast<std::size_t>(user - 1);
            const CopyPlan copy = u < fixed.size() ? fixed[u] : CopyPlan{};
            Knob knob{Knob::Kind::Copy, line, user, 0, sequencer && losses};
            switch (copy.kind) {
                case CopyPlan::Kind::Drawn:
                    knob.origin = seededCopySeconds(plan, line, user);
                    break;
                case CopyPlan::Kind::Fixed:
                    knob.origin = copy.extraSeconds;
                    break;
                case CopyPlan::Kind::Lost:
                    knob.origin = LostValue;
                    // Needed even when losses is false: the origin LostValue is MaxExtraSeconds +
                    // 1, and values() covers it only for a losable knob.
                    knob.losable = true;
                    break;
            }
            knobs.push_back(knob);
        }
    }
    return knobs;
}

std::vector<int> originValues(const std::vector<Knob>& knobs) {
    std::vector<int> values;
    values.reserve(knobs.size());
    for (const Knob& knob : knobs) values.push_back(knob.origin);
    return values;
}

void setKnob(SearchLesson& lesson, const Knob& knob, int value) {
    // Lines and users count from 1; a line of 0 would wrap around in the unsigned subtraction
    // below. Such knobs are ignored silently.
    if (knob.line < 1 || knob.line > lesson.messages.size() || knob.user < 1) return;
    const std::size_t i = knob.line - 1;
    if (knob.kind == Knob::Kind::Uplink) {
        lesson.messages[i].uplinkExtra = value;
        return;
    }
    auto& copies = lesson.plan.copies;
    // Rows are only ever added, so plans already fixed for other messages stay.
    if (copies.size() < lesson.messages.size()) copies.resize(lesson.messages.size());
    auto& plans = copies[i];
    const auto u = static_cast<std::size_t>(knob.user - 1);
    // Setting user 3 in a row of one entry grows it to three; user 2 gets a default CopyPlan.
    if (plans.size() <= u) plans.resize(u + 1);
    plans[u] = value == LostValue ? CopyPlan{CopyPlan::Kind::Lost, 0}
                                  : CopyPlan{CopyPlan::Kind::Fixed, value};
}

std::string knobName(const SearchLesson& lesson, const Knob& knob) {
    std::string what = "message " + std::to_string(knob.line);
    if (knob.line >= 1 && knob.line <= lesson.messages.size()) {
        const std::string& word = lesson.messages[knob.line - 1].incomingMessage.message;
        std::size_t same = 0;
        // The count includes the message itself, so 1 means that no other message has the word.
        for (const MessagesQueue& entry : lesson.messages)
            same += entry.incomingMessage.message == word;
        // A word two messages share is told apart by its line.
        if (!word.empty()) what = same == 1 ? word : word + " (" + what + ")";
    }
    std::string name = "User " + std::to_string(knob.user) + "'s ";
    if (knob.kind == Knob::Kind::Uplink) return name + what + " on its way to the sequencer";
    return name + "copy of " + what;
}

std::string knobValueText(int value) {
    if (value == LostValue) return "lost";
    return std::to_string(value) + " s";
}

}  // namespace qvaro
