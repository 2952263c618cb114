/*
 * Judges a recorded run on two separate questions and words the answers. Agreement asks whether
 * users displayed the same message at each place both reached; progress asks whether each user
 * displayed everything that was due. judgeRun rebuilds the display sequences and the held-back
 * copies from the events and fills a Verdict, and the sentence functions read only that Verdict. A
 * user that stops early therefore spoils progress but not agreement.
 */
#include "record/verdict.h"

#include <algorithm>
#include <set>

#include "console/format.h"
#include "record/record_bounds.h"

namespace qvaro {

namespace {

// The count in the header is only a lower bound: with info.users at 2 and an event of user 4, the
// result is 4, so that user's displays are judged too.
int userCount(const RunRecord& record) {
    int users = std::clamp(record.info.users, 0, MaxRecordTasks - 2);
    for (const RunEvent& event : record.events) {
        users = std::max(users, userOfTask(static_cast<TaskIndex>(taskSlot(event.task))));
    }
    return users;
}

std::string messagesWord(std::size_t count) { return count == 1 ? "message" : "messages"; }

// The first place where two sequences differ, with who displayed what there.
Agreement judgeAgreement(const std::vector<std::vector<std::uint64_t>>& displayed) {
    // Compares place by place and groups the users by the message they displayed there. For {1, 2,
    // 3} and {1, 3} the first place has one group and the second has two, so place 2 is reported
    // with messages 2 and 3. Groups stand in the order of their lowest user.
    Agreement agreement;
    std::size_t longest = 0;
    for (const auto& sequence : displayed) longest = std::max(longest, sequence.size());
    for (std::size_t place = 0; place < longest; ++place) {
        std::vector<DisplayedThere> there;
        for (std::size_t u = 0; u < displayed.size(); ++u) {
            // A user with a shorter sequence has no say at this place, so a sequence that is the
            // start of another does not break agreement.
            if (place >= displayed[u].size()) continue;
            const std::uint64_t message = displayed[u][place];
            auto group = std::find_if(there.begin(), there.end(),
                                      [message](const auto& g) { return g.message == message; });
            if (group == there.end()) group = there.insert(there.end(), {message, {}});
            group->users.push_back(static_cast<int>(u) + 1);
        }
        if (there.size() > 1) {
            agreement.held = false;
            agreement.place = place + 1;
            agreement.differing = std::move(there);
            return agreement;
        }
    }
    return agreement;
}

}  // namespace

// "User 2", "Users 1 and 3", "Users 1, 3 and 4".
std::string userList(const std::vector<int>& users) {
    if (users.size() == 1) return "User " + std::to_string(users.front());
    std::string text = "Users ";
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (i > 0) text += i + 1 == users.size() ? " and " : ", ";
        text += std::to_string(users[i]);
    }
    return text;
}

// Row u belongs to user u + 1, and each row keeps the order of the events in the record, which is
// taken as the display order.
std::vector<std::vector<std::uint64_t>> displayedByUser(const RunRecord& record) {
    std::vector<std::vector<std::uint64_t>> displayed(static_cast<std::size_t>(userCount(record)));
    for (const RunEvent& event : record.events) {
        if (!isDisplayEvent(event.kind)) continue;
        const int user = userOfTask(event.task);
        // Events of tasks that do not map to a counted user have no row to go to.
        if (user < 1 || user > static_cast<int>(displayed.size())) continue;
        displayed[static_cast<std::size_t>(user - 1)].push_back(event.seq);
    }
    return displayed;
}

Verdict judgeRun(const RunRecord& record) {
    Verdict verdict;
    const std::vector<std::vector<std::uint64_t>> displayed = displayedByUser(record);
    verdict.users = static_cast<int>(displayed.size());
    verdict.agreement = judgeAgreement(displayed);

    // What each user holds back at the end and the last number it was told.
    const std::size_t users = displayed.size();
    // A multiset, since the same number may be recorded as held back more than once.
    std::vector<std::multiset<std::uint64_t>> held(users);
    std::vector<std::uint64_t> lastKnown(users, 0);
    for (const RunEvent& event : record.events) {
        const int user = userOfTask(event.task);
        if (user < 1 || user > static_cast<int>(users)) continue;
        const auto u = static_cast<std::size_t>(user - 1);
        if (event.kind == EventKind::HeldBack) held[u].insert(event.seq);
        if (event.kind == EventKind::DisplayedFromBuffer) {
            const auto found = held[u].find(event.seq);
            // Erasing by iterator removes one held copy; erasing by value would drop every copy
            // with that number.
            if (found != held[u].end()) held[u].erase(found);
        }
        // Keeps the highest number told, so a lower one recorded later does not reduce what the
        // user knows.
        if (event.kind == EventKind::LastSeqReceived)
            lastKnown[u] = std::max(lastKnown[u], event.seq);
    }

    Progress& progress = verdict.progress;
    const std::size_t lines = record.info.messages.size();
    std::set<std::uint64_t> unsentLines;
    for (const RunEvent& event : record.events) {
        if (event.kind != EventKind::NotSent || event.line < 1 || event.line > lines) continue;
        // Only the first NotSent event of a line counts. Counting a repeat would list the reply
        // twice, and the set's size is what gets subtracted from the lines below.
        if (unsentLines.insert(event.line).second)
            progress.notSent.push_back({event.line, userOfTask(event.task), event.seq});
    }
    std::sort(progress.notSent.begin(), progress.notSent.end(),
              [](const UnsentReply& a, const UnsentReply& b) { return a.line < b.line; });
    // Cannot wrap below zero, because unsentLines holds only distinct numbers from 1 to lines.
    progress.messages = lines - unsentLines.size();
    // What every user is due to display: the sequencer numbers what was sent
    // 1, 2, 3, ...; the other orders name a message by its line.
    std::vector<std::uint64_t> due;
    due.reserve(progress.messages);
    for (std::uint64_t k = 1; due.size() < progress.messages; ++k) {
        if (record.info.order == "sequencer" || unsentLines.count(k) == 0) due.push_back(k);
    }
    for (std::size_t u = 0; u < users; ++u) {
        const std::set<std::uint64_t> shown(displayed[u].begin(), displayed[u].end());
        // due is ascending, so this finds the lowest number the user never displayed, even if it
        // displayed later ones.
        const auto missing = std::find_if(due.begin(), due.end(),
                                          [&shown](std::uint64_t k) { return shown.count(k) == 0; });
        if (missing == due.end()) continue;
        const std::uint64_t first = *missing;
        progress.complete = false;
        // rbegin is the highest number still held. A user holding 5 while 3 is missing can tell
        // that something is outstanding, as can one that was told a last number of 3 or more.
        const bool holdsLater = !held[u].empty() && *held[u].rbegin() > first;
        progress.stopped.push_back({static_cast<int>(u) + 1, displayed[u].size(), first,
                                    holdsLater || lastKnown[u] >= first});
    }
    return verdict;
}

// Tests the broken case first, because the later sentences all assume agreement. Only the first
// group carries the verb: "Agreement broken: at place 2 User 1 displayed message 2, Users 2 and 3
// message 3."
std::string agreementSentence(const Verdict& verdict) {
    const Agreement& agreement = verdict.agreement;
    if (!agreement.held) {
        std::string text = formatText("Agreement broken: at place %d ", {agreement.place});
        for (std::size_t g = 0; g < agreement.differing.size(); ++g) {
            const DisplayedThere& group = agreement.differing[g];
            if (g > 0) text += ", ";
            text += userList(group.users);
            text += g == 0 ? formatText(" displayed message %d", {group.message})
                           : formatText(" message %d", {group.message});
        }
        return text + ".";
    }
    if (verdict.users <= 1) return "Agreement held: with one user there is one order.";
    if (!verdict.progress.complete) {
        return "Agreement held: what each user displayed is the start of one common order.";
    }
    if (verdict.progress.messages == 0) return "Agreement held: no user displayed a message.";
    return formatText(
        "Agreement held: all %d users displayed the %d %s in the same order.",
        {verdict.users, verdict.progress.messages, messagesWord(verdict.progress.messages)});
}

// Returns empty text when every reply was sent, so there is no sentence to print.
std::string notSentSentence(const Verdict& verdict) {
    const std::vector<UnsentReply>& notSent = verdict.progress.notSent;
    if (notSent.empty()) return {};
    // A chain of replies can be long: the first few say it.
    constexpr std::size_t Named = 5;
    std::string text = "Not sent: ";
    for (std::size_t i = 0; i < notSent.size() && i < Named; ++i) {
        const UnsentReply& reply = notSent[i];
        if (i > 0) text += "; ";
        text += formatText("reply No. %d (", {reply.line});
        // An answered number of 0 marks a reply whose own target was never sent, so there is no
        // message number to name.
        text += reply.answered != 0 ? formatText("User %d never displayed message %d)",
                                                 {reply.user, reply.answered})
                                    : std::string("it answers a message never sent)");
    }
    // Seven unsent replies give five named ones and "; and 2 more".
    if (notSent.size() > Named) text += formatText("; and %d more", {notSent.size() - Named});
    return text + ".";
}

// A complete run gets one sentence for all users; otherwise each stopped user gets its own clause,
// such as "User 2 after 3 of 5 messages, waiting for message 4".
std::string progressSentence(const Verdict& verdict) {
    const Progress& progress = verdict.progress;
    if (progress.complete) {
        if (progress.messages == 0) return "Progress complete: there were no messages to display.";
        if (verdict.users == 1) {
            return formatText("Progress complete: User 1 displayed all %d %s.",
                              {progress.messages, messagesWord(progress.messages)});
        }
        return formatText("Progress complete: every user displayed all %d %s.",
                          {progress.messages, messagesWord(progress.messages)});
    }
    std::string text = "Progress stopped: ";
    for (std::size_t i = 0; i < progress.stopped.size(); ++i) {
        const StoppedUser& user = progress.stopped[i];
        if (i > 0) text += "; ";
        text += formatText(
            "User %d after %d of %d %s",
            {user.user, user.displayed, progress.messages, messagesWord(progress.messages)});
        // The wording depends on whether the user had any sign of the missing message, from a
        // later held copy or an announced number.
        text += user.knowsOfIt
                    ? formatText(", waiting for message %d", {user.waitingFor})
                    : formatText(", waiting for more (it cannot know message %d was sent)",
                                 {user.waitingFor});
    }
    return text + ".";
}

}  // namespace qvaro
