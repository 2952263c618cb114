// The messages never sent, named once: the summary and the diagram name the same
// few, by line, whatever kinds they are.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/record/diagram_parts.h"
#include "core/record/summary.h"
#include "core/record/verdict.h"

namespace qvaro {
namespace {

// Eight messages of three users. Never sent: lines 2 and 5 (due while their
// users were down) and the replies on lines 3, 4, 6 and 7; line 1 and 8 were sent.
RunRecord sixUnsent() {
    RunRecord record;
    record.info.users = 3;
    record.info.order = OrderName::Agreed;
    for (int k = 1; k <= 8; ++k) record.info.messages.push_back({"text", "w", 0, 1, 0});
    const auto unsent = [&](EventKind kind, int user, std::uint64_t line, std::uint64_t answered) {
        RunEvent event;
        event.task = userTask(user);
        event.kind = kind;
        event.user = user;
        event.seq = answered;
        event.line = line;
        record.events.push_back(event);
    };
    unsent(EventKind::NotSentDown, 1, 2, 0);
    unsent(EventKind::NotSent, 2, 3, 2);
    unsent(EventKind::NotSent, 3, 4, 0);
    unsent(EventKind::NotSentDown, 2, 5, 0);
    unsent(EventKind::NotSent, 3, 6, 5);
    unsent(EventKind::NotSent, 1, 7, 6);
    return record;
}

// The lines a text names as "No. N".
std::vector<int> namedLines(const std::string& text) {
    // The number counts only behind "No. ". The reason "User 2 never displayed message 2"
    // therefore adds no second 2 to the lines found.
    static const std::regex number(R"(No\. ([0-9]+))");
    std::vector<int> lines;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        lines.push_back(std::stoi((*it)[1]));
    return lines;
}

TEST(UnsentList, TheSummaryAndTheDiagramNameTheSameFiveByLine) {
    const RunRecord record = sixUnsent();
    const UnsentList list = unsentMessages(judgeRun(record).progress);
    ASSERT_EQ(list.named.size(), 5u);
    EXPECT_EQ(list.more, 1u);
    EXPECT_FALSE(list.repliesOnly);
    const std::vector<int> firstFive{2, 3, 4, 5, 6};

    std::string summary;
    // rfind with position 0 tests the start of the line. If no line starts so, `summary` stays
    // empty, names no lines and fails the comparison below.
    for (const SummaryLine& line : summaryLines(record)) {
        if (line.text.rfind("Not sent: ", 0) == 0) summary = line.text;
    }
    EXPECT_EQ(namedLines(summary), firstFive) << summary;
    EXPECT_NE(summary.find("; and 1 more."), std::string::npos) << summary;

    std::string diagram;
    // All notes are joined so that the numbers come out in note order. The closing "… and 1 more"
    // holds no "No." and adds none.
    for (const std::string& note : unsentNotes(record)) diagram += note + "\n";
    EXPECT_EQ(namedLines(diagram), firstFive) << diagram;
    EXPECT_NE(diagram.find("… and 1 more not sent."), std::string::npos) << diagram;
}

TEST(UnsentList, EachKindSaysWhyInBothPlaces) {
    const RunRecord record = sixUnsent();
    const std::string sentence = notSentSentence(judgeRun(record));
    EXPECT_NE(sentence.find("message No. 2 (User 1 was down)"), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("reply No. 3 (User 2 never displayed message 2)"), std::string::npos)
        << sentence;
    EXPECT_NE(sentence.find("reply No. 4 (it answers a message never sent)"), std::string::npos)
        << sentence;
    const std::vector<std::string> notes = unsentNotes(record);
    // Stops the test here if notes are missing, before notes[0] to notes[2] are read.
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[0], "No. 2 was not sent (User 1 was down when it was due).");
    EXPECT_EQ(notes[1], "No. 3 was not sent (User 2 never displayed message 2).");
    EXPECT_EQ(notes[2], "No. 4 was not sent (it answers a message never sent).");
}

}  // namespace
}  // namespace qvaro
