// Writes the replay pages that the browser test loads, each with a JSON file of
// what the panel must show: the users' displayed numbers and buffers after
// chosen steps, worked out here from the record itself.
// Usage: write_replay_pages FOLDER

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/record/order_story.h"
#include "core/record/replay_json.h"
#include "core/record/replay_page.h"
#include "core/record/story_record.h"

namespace qvaro {
namespace {

// Instants and pauses in a record are counted in nanoseconds, so this is one millisecond: 500 *
// Millisecond is half a second.
constexpr std::int64_t Millisecond = 1'000'000;

// Writes a JSON array without spaces: 2 and 4 give [2,4], and an empty list gives [], since the
// comma goes before each value but the first.
std::string numbers(const std::vector<std::uint64_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i > 0 ? "," : "") + std::to_string(values[i]);
    }
    return out + "]";
}

// {"steps":N,"users":U,"messages":M,"states":{"k":[{"displayed":[..],"buffer":[[seq,word],..]},..]}}
std::string expectations(const RunRecord& record, const std::vector<std::size_t>& steps,
                         const std::vector<std::string>& visibleWords) {
    // A step is a number of events already applied, so "steps" is both the count of events and the
    // largest key that "states" can hold.
    std::string out = "{\"steps\":" + std::to_string(record.events.size()) +
                      ",\"users\":" + std::to_string(record.info.users) +
                      ",\"messages\":" + std::to_string(record.info.messages.size()) +
                      ",\"visibleWords\":[";
    // Empty for a run that names no words. The hostile words hold quotes and backslashes, so they
    // go through appendJsonString rather than between plain quotes.
    for (std::size_t i = 0; i < visibleWords.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, visibleWords[i]);
    }
    out += "],\"states\":{";
    // JSON keys must be strings, so the step is quoted. The steps should differ from each other,
    // or a key would appear twice in the object.
    for (std::size_t s = 0; s < steps.size(); ++s) {
        out += (s > 0 ? ",\n\"" : "\n\"") + std::to_string(steps[s]) + "\":[";
        // The users as they stand after the first steps[s] events, asked of the record afresh for
        // each step, so the steps need not be in order or complete.
        const auto users = test::usersAfter(record, steps[s]);
        for (std::size_t u = 0; u < users.size(); ++u) {
            // The std::string is needed here: the comma and the text after it would otherwise be
            // two char pointers, which cannot be added.
            out += (u > 0 ? "," : "") + std::string("{\"displayed\":") +
                   numbers(users[u].displayed) + ",\"buffer\":[";
            // The buffer is walked without an index, so a flag tells whether a comma is due.
            // Copies 2 and 4 held back give [[2,"dog"],[4,"fox"]], an empty buffer [].
            bool first = true;
            for (const auto& [seq, word] : users[u].buffer) {
                out += (first ? "[" : ",[") + std::to_string(seq) + ",";
                appendJsonString(out, word);
                out += "]";
                first = false;
            }
            out += "]}";
        }
        out += "]";
    }
    return out + "}}\n";
}

// One more step than there are events: step 0 is the state before the first event, and the last
// step the state after the final one. Three events give 0, 1, 2, 3.
std::vector<std::size_t> everyStep(const RunRecord& record) {
    std::vector<std::size_t> steps;
    for (std::size_t k = 0; k <= record.events.size(); ++k) steps.push_back(k);
    return steps;
}

bool writeFile(const std::string& path, const std::string& content) {
    // Binary, so that line ends reach the file as they stand in the content on any platform.
    std::ofstream out(path, std::ios::binary);
    out << content;
    // Closed before the test, because closing flushes what is still buffered: a disk that fills up
    // may show only here. A file that could not be opened fails the same test.
    out.close();
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

// Writes the pair NAME.html and NAME.expect.json. The second is left out when the first fails.
// With no steps the expectations still hold the counts of events, users and messages, and "states"
// is an empty object.
bool writePage(const std::string& folder, const std::string& name, const RunRecord& record,
               const std::vector<std::size_t>& steps,
               const std::vector<std::string>& visibleWords = {}) {
    return writeFile(folder + "/" + name + ".html", renderReplayPage(record)) &&
           writeFile(folder + "/" + name + ".expect.json",
                     expectations(record, steps, visibleWords));
}

// The 0 is the pause before a message, the field that largeRun fills with real pauses, so these
// messages are handed over one after another without a wait.
std::vector<ScenarioRow> rowsOf(const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<ScenarioRow> rows;
    for (const auto& [type, word] : list) rows.push_back({type, word, 0});
    return rows;
}

// A thousand messages to three users, with the link delays of the types and
// some spread, so that copies overtake each other all through the run.
RunRecord largeRun() {
    // A fixed start and arithmetic of its own instead of a library's distribution, so the run
    // comes out the same on each build and platform.
    std::uint64_t state = 42;
    // Gives a number from 0 to range - 1. Each call moves the shared state on, so the order of the
    // calls is part of the run: one draw more or less changes all that follow it.
    const auto next = [&state](std::uint64_t range) {
        // A linear congruential step. The product passes 64 bits, which for an unsigned type is a
        // defined wrap, modulo 2 to the 64th.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the top 31 bits are
        // used.
        return (state >> 33) % range;
    };
    const char* types[] = {"text", "image", "video"};
    const std::int64_t delays[] = {500 * Millisecond, 2000 * Millisecond, 4000 * Millisecond};
    std::vector<ScenarioRow> rows;
    std::vector<std::int64_t> handedAt;
    std::int64_t now = 0;
    for (int k = 0; k < 1000; ++k) {
        const auto type = static_cast<std::size_t>(next(3));
        // The first message starts the run at 0 and draws no pause; the others follow 300 to 1499
        // ms after the one before.
        const std::int64_t pause =
            k == 0 ? 0 : static_cast<std::int64_t>(300 + next(1200)) * Millisecond;
        now += pause;
        // The rows keep pauses while this list keeps instants from the start: pauses of 0, 700 and
        // 400 ms give 0, 700 and 1100 ms.
        handedAt.push_back(now);
        rows.push_back({types[type], "word" + std::to_string(k + 1), pause});
    }
    // One list for each of the three users, with the arrivals in the order of the rows: the entry
    // at k belongs to message k + 1.
    std::vector<std::vector<std::int64_t>> arrival(3);
    for (auto& user : arrival) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // Back from the type's name to its place in delays. Whatever is neither text nor image
            // counts as video, so a type added to the list above needs a case here.
            const std::size_t type = rows[k].type == "text" ? 0 : rows[k].type == "image" ? 1 : 2;
            // Hand-over, the type's delay and 0 to 799 ms of spread, drawn for each user apart. A
            // video handed over at 0 arrives between 4 and 4.799 s, a text handed over a second
            // later between 1.5 and 2.299 s, so the text overtakes it.
            user.push_back(handedAt[k] + delays[type] +
                           static_cast<std::int64_t>(next(800)) * Millisecond);
        }
    }
    RunRecord record = test::recordFromArrivalInstants(rows, arrival);
    record.info.seed = 42;
    record.info.speed = 20;
    return record;
}

// The record of examples/lost-copy.txt run with --seed 7 --recover, event by
// event as the program recorded it: User 2 loses copy 2, notices the gap when it
// learns the last number (5 s), asks again after the 14 s timeout (19 s) and
// displays 2 and 3 when the resend arrives (27 s).
RunRecord lostAndRecoveredRun() {
    RunRecord record;
    record.info.users = 3;
    record.info.seed = 7;
    record.info.speed = 50;
    record.info.recover = true;
    // The last value is the pause in nanoseconds: the first two messages go at second 0, the image
    // at second 1, which is where the rows below hand it over.
    record.info.messages = {
        {"text", "Hello", 0}, {"text", "Gone", 0}, {"image", "Cat", 1'000'000'000}};
    // One event in short form. The seconds count from the start of the run, and the timestamp in
    // the text is 1797337570 plus them: 19 goes with 1797337589. A row moved in time needs both
    // changed.
    struct Row {
        TaskIndex task;
        EventKind kind;
        int user;
        std::uint64_t seq;
        int attempt;
        int seconds;
        const char* text;
    };
    using K = EventKind;
    // Task 0 hands messages over, task 1 numbers and sends them, and User u is task u + 1. The
    // rows stand in the order of recording and their seconds never go back. Attempt is 1 from the
    // resend request to the display of the resent copy, and 0 elsewhere.
    const Row rows[] = {
        {0, K::HandOver, 0, 1, 0, 0, "SENT MESSAGE, Timestamp 1797337570, Type text, Hello"},
        {0, K::HandOver, 0, 2, 0, 0, "SENT MESSAGE, Timestamp 1797337570, Type text, Gone"},
        {1, K::Sequenced, 0, 1, 0, 0, "RECEIVED MESSAGE, Timestamp 1797337570, Type text, Hello"},
        {1, K::CopySent, 1, 1, 0, 0,
         "SENT MESSAGE TO USER 1, Timestamp 1797337570, Seq 1, Type text, Hello"},
        {1, K::CopySent, 2, 1, 0, 0,
         "SENT MESSAGE TO USER 2, Timestamp 1797337570, Seq 1, Type text, Hello"},
        {1, K::CopySent, 3, 1, 0, 0,
         "SENT MESSAGE TO USER 3, Timestamp 1797337570, Seq 1, Type text, Hello"},
        {1, K::Sequenced, 0, 2, 0, 0, "RECEIVED MESSAGE, Timestamp 1797337570, Type text, Gone"},
        {1, K::CopySent, 1, 2, 0, 0,
         "SENT MESSAGE TO USER 1, Timestamp 1797337570, Seq 2, Type text, Gone"},
        {1, K::CopySent, 2, 2, 0, 0,
         "SENT MESSAGE TO USER 2, Timestamp 1797337570, Seq 2, Type text, Gone"},
        {1, K::CopySent, 3, 2, 0, 0,
         "SENT MESSAGE TO USER 3, Timestamp 1797337570, Seq 2, Type text, Gone"},
        {0, K::HandOver, 0, 3, 0, 1, "SENT MESSAGE, Timestamp 1797337571, Type image, Cat"},
        {1, K::Sequenced, 0, 3, 0, 1, "RECEIVED MESSAGE, Timestamp 1797337571, Type image, Cat"},
        {1, K::CopySent, 1, 3, 0, 1,
         "SENT MESSAGE TO USER 1, Timestamp 1797337571, Seq 3, Type image, Cat"},
        {1, K::CopySent, 2, 3, 0, 1,
         "SENT MESSAGE TO USER 2, Timestamp 1797337571, Seq 3, Type image, Cat"},
        {1, K::CopySent, 3, 3, 0, 1,
         "SENT MESSAGE TO USER 3, Timestamp 1797337571, Seq 3, Type image, Cat"},
        {1, K::LastSeqSent, 1, 3, 0, 1, "SENT LAST SEQ 3 TO USER 1, Timestamp 1797337571"},
        {1, K::LastSeqSent, 2, 3, 0, 1, "SENT LAST SEQ 3 TO USER 2, Timestamp 1797337571"},
        {1, K::LastSeqSent, 3, 3, 0, 1, "SENT LAST SEQ 3 TO USER 3, Timestamp 1797337571"},
        {2, K::Displayed, 1, 1, 0, 1,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337571, Seq 1, Type text, Hello"},
        {3, K::Displayed, 2, 1, 0, 1,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337571, Seq 1, Type text, Hello"},
        {4, K::Displayed, 3, 1, 0, 1,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337571, Seq 1, Type text, Hello"},
        {2, K::Displayed, 1, 2, 0, 2,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337572, Seq 2, Type text, Gone"},
        {3, K::CopyLost, 2, 2, 0, 2,
         "LOST IN TRANSIT, Timestamp 1797337572, Seq 2, Type text, Gone"},
        {4, K::Displayed, 3, 2, 0, 2,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337572, Seq 2, Type text, Gone"},
        {4, K::LastSeqReceived, 3, 3, 0, 2, "RECEIVED LAST SEQ 3, Timestamp 1797337572"},
        {2, K::LastSeqReceived, 1, 3, 0, 3, "RECEIVED LAST SEQ 3, Timestamp 1797337573"},
        {3, K::LastSeqReceived, 2, 3, 0, 5, "RECEIVED LAST SEQ 3, Timestamp 1797337575"},
        {2, K::Displayed, 1, 3, 0, 6,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337576, Seq 3, Type image, Cat"},
        {3, K::HeldBack, 2, 3, 0, 6,
         "RECEIVED MESSAGE AND ADDED TO BUFFER, Timestamp 1797337576, Seq 3, Type image, Cat"},
        {4, K::Displayed, 3, 3, 0, 6,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337576, Seq 3, Type image, Cat"},
        {3, K::ResendRequested, 2, 2, 1, 19, "REQUEST RESEND, Timestamp 1797337589, Seq 2"},
        {1, K::ResendRequestReceived, 2, 2, 1, 24,
         "RECEIVED RESEND REQUEST FROM USER 2, Timestamp 1797337594, Seq 2, Type text, Gone"},
        {1, K::CopyResent, 2, 2, 1, 24,
         "RESENT MESSAGE TO USER 2, Timestamp 1797337594, Seq 2, Type text, Gone"},
        {3, K::Displayed, 2, 2, 1, 27,
         "RECEIVED MESSAGE AND DISPLAY, Timestamp 1797337597, Seq 2, Type text, Gone"},
        {3, K::DisplayedFromBuffer, 2, 3, 0, 27,
         "DISPLAY FROM BUFFER, Timestamp 1797337597, Seq 3, Type image, Cat"},
    };
    for (const Row& row : rows) {
        RunEvent event;
        event.task = row.task;
        event.kind = row.kind;
        event.user = row.user;
        event.seq = row.seq;
        event.attempt = row.attempt;
        // These three kinds carry a number but not the message itself, and their texts name no
        // type or word. Their type and word stay as a new RunEvent has them. In the LastSeq kinds,
        // seq is the last number of the run.
        const bool aboutTheMessage = row.kind != K::LastSeqSent && row.kind != K::LastSeqReceived &&
                                     row.kind != K::ResendRequested;
        if (aboutTheMessage) {
            // Sequence numbers count from 1 and the list from 0. A row about a message therefore
            // needs a seq from 1 to 3; 0 would wrap to a huge index.
            event.type = record.info.messages[row.seq - 1].type;
            event.word = record.info.messages[row.seq - 1].word;
        }
        // The LL makes the product 64 bits wide: 27 s are 27,000,000,000 ns, and an int of 32 bits
        // would overflow from 3 s on.
        event.instant = row.seconds * 1'000'000'000LL;
        event.text = row.text;
        record.events.push_back(std::move(event));
    }
    return record;
}

// Three messages to two users; User 2's first copy of message 2 is lost just after it
// holds copy 3 back. Recovered: it asks for 2 again and gets it. Otherwise it stays
// stuck at the end with 3 held back.
RunRecord lostCopyRun(bool recovered) {
    // Starts from a run without loss, in which User 2 gets 1, 3, 2: it displays 1, holds 3 back,
    // then displays 2 and releases 3. The steps below rewrite that record.
    RunRecord record = test::recordFromArrivalOrders(
        rowsOf({{"text", "one"}, {"text", "two"}, {"image", "three"}}), {{1, 2, 3}, {1, 3, 2}});
    record.info.recover = recovered;
    auto& events = record.events;
    // Relies on the order 1, 3, 2 above, which makes User 2 hold a copy back. With 1, 2, 3 there
    // would be no such event to find and copy from.
    const auto held = std::find_if(events.begin(), events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::HeldBack && e.task == userTask(2);
    });
    // A copy of the hold-back keeps its task, user and instant, so the loss falls at the same
    // moment. What describes message 3 has to be replaced by message 2's values.
    RunEvent lost = *held;
    lost.kind = EventKind::CopyLost;
    lost.seq = 2;
    lost.type = "text";
    lost.word = "two";
    lost.text = "LOST IN TRANSIT, Seq 2, Type text, two";
    std::vector<RunEvent> added{lost};
    if (recovered) {
        // Each event of the exchange is copied from the one before, so a field set once carries
        // on: attempt 1 goes from the request to the resend, and the sequencer's task from the
        // receipt to the resend. The instant stays that of the hold-back for all of them.
        RunEvent asked = lost;
        asked.kind = EventKind::ResendRequested;
        asked.attempt = 1;
        asked.text = "REQUEST RESEND, Seq 2";
        RunEvent took = asked;
        took.task = SequencerTask;
        took.kind = EventKind::ResendRequestReceived;
        took.text = "RECEIVED RESEND REQUEST FROM USER 2, Seq 2";
        RunEvent resent = took;
        resent.kind = EventKind::CopyResent;
        resent.text = "RESENT MESSAGE TO USER 2, Seq 2";
        added.insert(added.end(), {asked, took, resent});
        // The display of copy 2 already in the record becomes the arrival of the resend: only its
        // attempt has to change, and the release of 3 after it still fits.
        for (RunEvent& e : events) {
            if (e.task == userTask(2) && e.kind == EventKind::Displayed && e.seq == 2)
                e.attempt = 1;
        }
    }
    // Inserting can move the whole vector, so held must not be used after this line; the returned
    // iterator points to the loss in its new place.
    const auto at = events.insert(held + 1, added.begin(), added.end());
    if (!recovered) {
        // Nothing more reaches User 2: copy 2's arrival and what it released go.
        events.erase(std::remove_if(at, events.end(),
                                    [](const RunEvent& e) {
                                        // The removal begins at the inserted loss, so User 2's
                                        // display of copy 1, which comes before it, stays. The
                                        // task test keeps what the other user displays.
                                        return e.task == userTask(2) &&
                                               (e.kind == EventKind::Displayed ||
                                                e.kind == EventKind::DisplayedFromBuffer);
                                    }),
                     events.end());
        // Copied from the loss for User 2's task and for seq 2, the number it waits for.
        RunEvent stuck = lost;
        stuck.kind = EventKind::Stuck;
        // Read after the removal, so that it is the instant of an event that remains; the run then
        // ends without its time going back.
        stuck.instant = events.back().instant;
        stuck.text = "STUCK, waiting for Seq 2, held back: Seq 3";
        events.push_back(stuck);
    }
    return record;
}

// A run to `users` users whose copies come in many orders, with words of every
// length, so that buffers fill and cards grow as they would in a lesson.
RunRecord manyUsersRun(int users) {
    // One arrival order for each possible user, each holding the numbers 1 to 6 once, to match the
    // six messages below.
    const std::vector<std::vector<std::uint64_t>> orders = {
        {6, 5, 4, 3, 2, 1}, {2, 4, 6, 1, 3, 5}, {1, 2, 3, 4, 5, 6},
        {3, 5, 2, 6, 4, 1}, {5, 6, 2, 3, 4, 1}, {4, 6, 5, 1, 2, 3},
        {2, 1, 4, 3, 6, 5}, {6, 4, 2, 5, 3, 1}, {3, 6, 4, 5, 1, 2}};
    // Takes the first orders of the list, one per user. There are nine, so users must not be above
    // 9; a tenth user needs another order first.
    std::vector<std::vector<std::uint64_t>> arrivals(orders.begin(), orders.begin() + users);
    RunRecord record = test::recordFromArrivalOrders(
        rowsOf({{"text", "cat"},
                {"video", "extraordinarily"},
                {"image", "hippopotamus"},
                {"text", "fox"},
                {"image", "Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4n"},
                {"video", "emu"}}),
        arrivals);
    record.info.seed = 11;
    return record;
}

// The question and its answer under four orders, for the page that switches between them.
std::vector<ComparedRun> comparedStory(const std::string& answer) {
    std::vector<ComparedRun> runs;
    // The order's name serves twice, to name the run and to choose how its story is told. The
    // answer is the same in each, so the runs differ by order alone.
    for (const char* order : {"none", "fifo", "causal", "agreed"})
        runs.push_back({order, test::questionAnswerStory(order, answer)});
    return runs;
}

// A lesson of four messages with replies, one of them a word too long for a card:
// under agreement the buffers hold copies with their priorities all through it.
const char* const LessonWithReplies =
    "users 3\n"
    "0 text Plan? @1,3,2\n"
    "0.5 u3 image Schifffahrtsgesellschaftskapitaen @2,1,0\n"
    "re 1 1 u2 text Hurry @1,0,2\n"
    "re 2 0.5 u1 text Agreed @0,2,1\n";

// examples/group-chat.txt, as shipped.
const char* const GroupChat =
    "users 3\n0 u1+0 text Lunch? @0,2,1\n0.5 u3+3 image Photo @0,0,0\n"
    "re 1 1 u2+0 text Yes! @3,0,0\n4.5 text Welcome @1,0,3\n";

// One order is asked for, so the front run is the one wanted. Its record is copied out before the
// temporary list goes.
RunRecord agreedRun(const char* scenario) {
    return test::comparedScenario(scenario, {OrderName::Agreed}).front().record;
}

}  // namespace
}  // namespace qvaro

int main(int argc, char** argv) {
    using namespace qvaro;
    // Status 2 is for a wrong call, apart from the 1 for a page that could not be written. The
    // folder has to exist already, since opening a file does not create it.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_replay_pages FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    // The inner lists are the users' arrival orders. User 1 gets 2, 4, 1, 3: it holds 2 and 4,
    // displays 1 and 2 when 1 arrives, then 3 and 4 when 3 does. The page is named story-2413
    // after it.
    RunRecord fourWords = test::recordFromArrivalOrders(
        rowsOf({{"text", "cat"}, {"video", "dog"}, {"image", "emu"}, {"text", "fox"}}),
        {{2, 4, 1, 3}, {1, 2, 3, 4}, {1, 3, 2, 4}});
    fourWords.info.seed = 7;
    fourWords.info.speed = 2;

    // User 1 gets the copies backwards, so 3 and 2 wait together until 1 releases both; User 2
    // gets them in order and holds nothing.
    const RunRecord threeWords = test::recordFromArrivalOrders(
        rowsOf({{"text", "ant"}, {"image", "bee"}, {"video", "cow"}}), {{3, 2, 1}, {1, 2, 3}});

    // The words as typed, and as the page must show them.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"</script><script>window.qvaroPwned=1</script>",
         "</script><script>window.qvaroPwned=1</script>"},
        {"<img src=x onerror=\"window.qvaroPwned=2\">",
         "<img src=x onerror=\"window.qvaroPwned=2\">"},
        {"<!--", "<!--"},
        {"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"},
        {"\"'&amp;\\", "\"'&amp;\\"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"},
        {"\xFF\xFEx\xC3", "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"\x1B[31mred\x07", "\xEF\xBF\xBD[31mred\xEF\xBF\xBD"},
    };
    std::vector<ScenarioRow> hostileRows;
    std::vector<std::string> visible;
    // The two lists grow together, so visible[i] is how the word of message i + 1 must read. The
    // pairs differ only where bytes are not valid UTF-8 or are control characters, each shown as
    // U+FFFD: the lone \xC3 and the escape before "[31mred" are such cases.
    for (const auto& [typed, shown] : hostile) {
        hostileRows.push_back({"text", typed, 0});
        visible.push_back(shown);
    }
    // The orders name eight messages, one for each pair above. User 1 gets them backwards and so
    // holds seven words before it displays one, which puts the words through the buffers as well
    // as the displays.
    const RunRecord hostileRun = test::recordFromArrivalOrders(
        hostileRows, {{8, 7, 6, 5, 4, 3, 2, 1}, {2, 1, 4, 3, 6, 5, 8, 7}});

    const RunRecord large = largeRun();
    const std::size_t n = large.events.size();

    // The chain stops at the first file that fails, and the pages written before it stay. An empty
    // list of steps writes no states for that page. The large run is checked only at its start and
    // its last two steps. A run built twice, for its page and for its steps, comes out the same
    // both times. The two compare pages go through writeFile alone and so have no file of
    // expectations.
    const bool ok =
        writePage(folder, "story-2413", fourWords, everyStep(fourWords)) &&
        writePage(folder, "story-321", threeWords, everyStep(threeWords)) &&
        writePage(folder, "hostile", hostileRun, everyStep(hostileRun), visible) &&
        writePage(folder, "large", large, {0, n - 1, n}) &&
        writePage(folder, "lost-recovered", lostAndRecoveredRun(),
                  everyStep(lostAndRecoveredRun())) &&
        writePage(folder, "users-5", manyUsersRun(5), everyStep(manyUsersRun(5))) &&
        writePage(folder, "users-9", manyUsersRun(9), everyStep(manyUsersRun(9))) &&
        writePage(folder, "lost-scripted", lostCopyRun(true), {}) &&
        writePage(folder, "lost-stuck", lostCopyRun(false), {}) &&
        writePage(folder, "order-none", test::questionAnswerStory("none"), {}) &&
        writePage(folder, "order-fifo", test::questionAnswerStory("fifo"), {}) &&
        writePage(folder, "order-causal", test::questionAnswerStory("causal"), {}) &&
        writePage(folder, "order-agreed", test::questionAnswerStory("agreed"), {}) &&
        writePage(folder, "order-fifo-held", test::fifoHoldBackStory(), {}) &&
        writePage(folder, "group-chat", test::groupChatStory(), {}) &&
        // User 1 loses the question it would answer: the answer is never sent.
        writePage(folder, "not-sent",
                  test::comparedScenario("0 text A @x,0,0\nre 1 0 u1 text B @0,0,0\n",
                                         {OrderName::Sequencer})
                      .front()
                      .record,
                  {}) &&
        writePage(folder, "order-causal-hostile",
                  test::questionAnswerStory("causal", hostile[0].first), {}) &&
        writePage(folder, "lesson-agreed", agreedRun(LessonWithReplies), {}) &&
        writePage(folder, "group-chat-agreed", agreedRun(GroupChat), {}) &&
        writeFile(folder + "/compare.html", renderComparePage(comparedStory(hostile[0].first))) &&
        writeFile(folder + "/compare-lesson.html",
                  renderComparePage(test::comparedScenario(LessonWithReplies,
                                                           {AllOrders.begin(), AllOrders.end()})));
    return ok ? 0 : 1;
}
