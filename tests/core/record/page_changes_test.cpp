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
    bool isArray = false;
    bool isString = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<Item> items;
};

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
        const std::size_t end = in.find('"', at + 1);
        item.text = in.substr(at + 1, end - at - 1);
        at = end + 1;
    } else {
        std::size_t used = 0;
        item.number = std::stoll(in.substr(at, 24), &used);
        at += used;
    }
    return item;
}

WaitCause causeNamed(const std::string& name) {
    if (name == "proposal-down") return WaitCause::ProposalDown;
    if (name == "proposal-missed") return WaitCause::ProposalMissed;
    if (name == "final-forgotten") return WaitCause::FinalForgotten;
    if (name == "final-while-down") return WaitCause::FinalWhileDown;
    return WaitCause::None;
}

// What the page does with one step's change.
void apply(const Item& change, std::vector<ProcessState>& cards) {
    if (change.items.empty()) return;
    ProcessState& p = cards.at(static_cast<std::size_t>(change.items[0].number));
    for (std::size_t k = 1; k + 1 < change.items.size(); k += 2) {
        const std::string& field = change.items[k].text;
        const Item& value = change.items[k + 1];
        const auto n = static_cast<std::uint64_t>(value.number);
        if (field == "s") p.sent = n;
        if (field == "n") p.lastNumber = n;
        if (field == "d") p.displayed.push_back(n);
        if (field == "r") {
            for (auto it = p.buffer.begin(); it != p.buffer.end(); ++it) {
                if (it->seq != n) continue;
                p.buffer.erase(it);
                break;
            }
        }
        if (field == "h") {
            HeldMessage held;
            held.seq = static_cast<std::uint64_t>(value.items[0].number);
            held.line = static_cast<std::uint64_t>(value.items[1].number);
            const std::string& priority = value.items[2].text;
            if (!priority.empty()) {
                const std::size_t dot = priority.find('.');
                held.priority = Priority{std::stoull(priority.substr(0, dot)),
                                         std::stoi(priority.substr(dot + 1))};
            }
            held.final = value.items[3].number == 1;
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

// Every example under every order, with the page's changes parsed.
template <typename Check>
void forEveryExample(Check check) {
    const std::filesystem::path examples = std::filesystem::path(QVARO_SOURCE_DIR) / "examples";
    std::size_t told = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (OrderName order : AllOrders) {
            auto result = tellLesson(text, LessonTelling{order, 3});
            if (!std::holds_alternative<RunRecord>(result)) continue;
            SCOPED_TRACE(entry.path().filename().string() + " under " +
                         std::string(orderNameText(order)));
            const RunRecord& record = std::get<RunRecord>(result);
            const std::string json = pageChangesJson(record);
            std::size_t at = 0;
            const Item changes = parse(json, at);
            EXPECT_EQ(at, json.size());
            ASSERT_EQ(changes.items.size(), record.events.size());
            check(record, changes);
            ++told;
        }
    }
    EXPECT_GE(told, 30u);
}

TEST(PageChanges, GiveTheCoresStateAtEveryStepOfEveryExampleUnderEveryOrder) {
    forEveryExample([](const RunRecord& record, const Item& changes) {
        PageState state = firstPageState(record);
        std::vector<ProcessState> cards = state.processes;
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            takePageEvent(record, i, state);
            apply(changes.items[i], cards);
            ASSERT_EQ(cards, state.processes) << "after event " << i;
        }
    });
}

// A message's row shows once, at its first sending: under the sequencer its
// hand-over, and never after a user displayed it; as many rows show as the
// cards count messages sent.
TEST(PageChanges, ShowEachMessagesRowOnceNoLaterThanItsFirstDisplay) {
    forEveryExample([](const RunRecord& record, const Item& changes) {
        const std::size_t lines = record.info.messages.size();
        std::vector<std::size_t> shownAt(lines + 1, record.events.size());
        std::size_t shown = 0;
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const Item& change = changes.items[i];
            for (std::size_t k = 1; k + 1 < change.items.size(); k += 2) {
                if (change.items[k].text != "f") continue;
                const auto line = static_cast<std::size_t>(change.items[k + 1].number);
                ASSERT_TRUE(line >= 1 && line <= lines) << "event " << i;
                EXPECT_EQ(shownAt[line], record.events.size()) << "line " << line << " twice";
                EXPECT_EQ(record.events[i].line, line);
                if (record.info.order == OrderName::Sequencer) {
                    EXPECT_EQ(record.events[i].kind, EventKind::HandOver) << "event " << i;
                }
                shownAt[line] = i;
                ++shown;
            }
        }
        for (std::size_t i = 0; i < record.events.size(); ++i) {
            const RunEvent& e = record.events[i];
            if (!isDisplayEvent(e.kind) || e.line < 1 || e.line > lines) continue;
            EXPECT_LE(shownAt[e.line], i) << "line " << e.line << " displayed before its row";
        }
        const PageState end = pageStateAfter(record, record.events.size());
        std::size_t sent = 0;
        for (const ProcessState& p : end.processes) sent += p.sent;
        EXPECT_EQ(shown, sent);
    });
}

}  // namespace
}  // namespace qvaro
