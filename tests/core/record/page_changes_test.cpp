// The page's data carries the state of every step: setting the changes of each
// step, one after the other, gives the core's state at that step.
#include "core/record/page_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "core/lesson/lesson_story.h"
#include "core/record/page_state.h"
#include "core/story/priority.h"

namespace qvaro {
namespace {

// Just enough JSON for the changes: arrays, integers and plain strings.
struct Item {
    // With neither flag set the item is an integer, and only the member that fits the kind is
    // filled.
    bool isArray = false;
    bool isString = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<Item> items;
};

// Reads one item starting at `at` and leaves `at` just behind it, which lets the array branch call
// it again for each element. It expects well-formed text without spaces and does not check for the
// end of the input inside an array.
Item parse(const std::string& in, std::size_t& at) {
    Item item;
    if (in[at] == '[') {
        item.isArray = true;
        ++at;
        while (in[at] != ']') {
            item.items.push_back(parse(in, at));
            if (in[at] == ',') ++at;
        }
        ++at;
    } else if (in[at] == '"') {
        item.isString = true;
        // The next quote ends the string, so escaped quotes are not understood.
        const std::size_t end = in.find('"', at + 1);
        item.text = in.substr(at + 1, end - at - 1);
        at = end + 1;
    } else {
        std::size_t used = 0;
        // A signed 64-bit number takes at most 20 characters, so 24 always hold it whole, without
        // copying the rest of the text for every number.
        item.number = std::stoll(in.substr(at, 24), &used);
        at += used;
    }
    return item;
}

// A name not listed gives None, so a new cause shows up as a difference between the cards and the
// core's state.
WaitCause causeNamed(const std::string& name) {
    if (name == "proposal-down") return WaitCause::ProposalDown;
    if (name == "proposal-missed") return WaitCause::ProposalMissed;
    if (name == "final-forgotten") return WaitCause::FinalForgotten;
    if (name == "final-while-down") return WaitCause::FinalWhileDown;
    return WaitCause::None;
}

// What the page does with one step's change.
void apply(const Item& change, std::vector<ProcessState>& cards) {
    // An empty array means that the step changes no card.
    if (change.items.empty()) return;
    ProcessState& p = cards.at(static_cast<std::size_t>(change.items[0].number));
    // Item 0 is the card, and pairs of field and value follow: in [2,"s",1,"d",3] k takes 1 and 3,
    // so card 2 gets sent = 1 and then a displayed 3.
    for (std::size_t k = 1; k + 1 < change.items.size(); k += 2) {
        const std::string& field = change.items[k].text;
        const Item& value = change.items[k + 1];
        // Means something only where the value is a number; array values are read item by item
        // below.
        const auto n = static_cast<std::uint64_t>(value.number);
        if (field == "s") p.sent = n;
        if (field == "n") p.lastNumber = n;
        if (field == "d") p.displayed.push_back(n);
        if (field == "r") {
            for (auto it = p.buffer.begin(); it != p.buffer.end(); ++it) {
                if (it->seq != n) continue;
                // Takes out only the first match and then leaves the loop, because erasing makes
                // the iterator invalid.
                p.buffer.erase(it);
                break;
            }
        }
        if (field == "h") {
            HeldMessage held;
            held.seq = static_cast<std::uint64_t>(value.items[0].number);
            held.line = static_cast<std::uint64_t>(value.items[1].number);
            // The priority comes as text, "2.3" for number 2 and user 3; an empty one leaves the
            // default.
            const std::string& priority = value.items[2].text;
            if (!priority.empty()) {
                const std::size_t dot = priority.find('.');
                held.priority = Priority{std::stoull(priority.substr(0, dot)),
                                         std::stoi(priority.substr(dot + 1))};
            }
            held.final = value.items[3].number == 1;
            // The last item is the place in the buffer at this moment. Pairs apply in order, so a
            // removal earlier in the same change has already shifted it.
            p.buffer.insert(p.buffer.begin() + value.items[4].number, held);
        }
        if (field == "k") p.lastKnown = n;
        if (field == "l") p.lostCopies = n;
        if (field == "x") p.downSince = value.number;
        if (field == "a") p.lostAtDown = n;
        if (field == "c") p.caughtUp = n;
        if (field == "w") {
            p.waiting =
                Waiting{static_cast<std::uint64_t>(value.items[0].number),
                        causeNamed(value.items[1].text), static_cast<int>(value.items[2].number)};
        }
    }
}

TEST(PageChanges, GiveTheCoresStateAtEveryStepOfEveryExampleUnderEveryOrder) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t told = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (OrderName order : AllOrders) {
            auto result = tellLesson(text, LessonTelling{order, 3});
            // Examples that give no record under this order are passed over; the count at the end
            // keeps the test from passing on nothing.
            if (!std::holds_alternative<RunRecord>(result)) continue;
            SCOPED_TRACE(entry.path().filename().string() + " under " +
                         std::string(orderNameText(order)));
            const RunRecord& record = std::get<RunRecord>(result);
            const std::string json = pageChangesJson(record);
            std::size_t at = 0;
            const Item changes = parse(json, at);
            // The whole text must have been read, so nothing trails behind the outer array.
            EXPECT_EQ(at, json.size());
            ASSERT_EQ(changes.items.size(), record.events.size());
            PageState state = firstPageState(record);
            // A separate copy: takePageEvent moves the core's state on while the cards change only
            // through the parsed data.
            std::vector<ProcessState> cards = state.processes;
            for (std::size_t i = 0; i < record.events.size(); ++i) {
                takePageEvent(record, i, state);
                apply(changes.items[i], cards);
                // Stops at the first difference, since later steps build on it and would fail as
                // well.
                ASSERT_EQ(cards, state.processes) << "after event " << i;
            }
            ++told;
        }
    }
    EXPECT_GE(told, 30u);
}

}  // namespace
}  // namespace qvaro
