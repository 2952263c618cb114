/*
 * Judges a run by passing over its events several times, then puts the result into sentences.
 * judgeRun drives it: displayedByUser fixes the number of users and their display sequences,
 * judgeAgreement compares those place by place, judgeOrders checks sender and causal order, and
 * further passes gather the held messages, crashes and unsent messages that explain why a user
 * stopped. The findings collect in one Verdict. The sentence functions read that and not the
 * record, so they can be called in any order once judgeRun has returned.
 */
#include "core/record/verdict.h"

#include <algorithm>
#include <set>

#include "core/record/record_bounds.h"
#include "core/story/orders/order.h"
#include "core/story/wait_words.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// Takes the larger of the configured count and the highest user an event names: with 2 users
// configured and an event of User 4, four users are judged. The clamp bounds the configured count,
// since tables are sized from the result. Events of the standby are passed over so that its task
// does not raise the count.
int userCount(const RunRecord& record) {
    int users = std::clamp(record.info.users, 0, MaxRecordTasks - 2);
    for (const RunEvent& event : record.events) {
        if (isStandbyTask(record.info, event.task)) continue;
        users = std::max(users, userOfTask(static_cast<TaskIndex>(taskSlot(event.task))));
    }
    return users;
}

std::string messagesWord(std::size_t count) { return count == 1 ? "message" : "messages"; }

// The first place where two sequences differ, with who displayed what there.
Agreement judgeAgreement(const std::vector<std::vector<std::uint64_t>>& displayed) {
    Agreement agreement;
    std::size_t longest = 0;
    for (const auto& sequence : displayed) longest = std::max(longest, sequence.size());
    for (std::size_t place = 0; place < longest; ++place) {
        std::vector<DisplayedThere> there;
        for (std::size_t u = 0; u < displayed.size(); ++u) {
            // A sequence that has ended has no say at this place, so a user that merely stopped
            // early does not break agreement. The sequences [1, 2], [1, 3] and [1] differ at place
            // 2: User 1 displayed message 2, User 2 message 3, and User 3 is in neither group.
            if (place >= displayed[u].size()) continue;
            const std::uint64_t message = displayed[u][place];
            auto group = std::find_if(there.begin(), there.end(),
                                      [message](const auto& g) { return g.message == message; });
            // The insert can move the vector's storage, so the iterator has to be taken anew from
            // its result before it is used below.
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

// The largest size_t, so it compares as later than any event index and survives std::max: a
// message not displayed counts as displayed after everything else. judgeRun also uses it to sort
// unnumbered messages last.
constexpr std::size_t Never = static_cast<std::size_t>(-1);

// The first display in the record that breaks sender order and the first that
// breaks causal order, found from the record alone: when each message was sent
// (its first event), what its sender had displayed and sent by then, and when
// each user displayed each message. A user's displays are checked in order, so
// each user's first break is found at once; the earliest over the users wins.
void judgeOrders(const RunRecord& record, Verdict& verdict) {
    const auto& events = record.events;
    const std::vector<ScenarioRow>& rows = record.info.messages;
    const std::size_t lines = rows.size();
    const auto users = static_cast<std::size_t>(verdict.users);
    // Keeps the result a valid index into the per-sender lists, which have users + 1 entries: a
    // negative sender becomes 0, and one above the last user becomes that user. The line must be
    // from 1 to lines.
    const auto senderOf = [&](std::uint64_t line) {
        return std::min(static_cast<std::size_t>(std::max(rows[line - 1].sender, 0)), users);
    };

    // Per sender (0 Main, u User u) what it sent and what it displayed, in order;
    // per message how many of each its sender had when it sent it.
    std::vector<std::vector<std::uint64_t>> sentBy(users + 1), shownBy(users + 1);
    std::vector<std::size_t> sentBefore(lines + 1, 0), shownBefore(lines + 1, 0);
    std::vector<bool> sent(lines + 1, false);
    // Per user, where in the record it displayed each message.
    std::vector<std::vector<std::size_t>> shownAt(users + 1,
                                                  std::vector<std::size_t>(lines + 1, Never));
    std::vector<std::int64_t> instants;
    instants.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& e = events[i];
        instants.push_back(e.instant);
        // A message never sent has no place among its sender's.
        if (e.line < 1 || e.line > lines || e.kind == EventKind::NotSent ||
            e.kind == EventKind::NotSentDown)
            continue;
        // The counts are taken before the message joins sentBy, so they cover just what came
        // earlier and a message does not depend on itself. If its sender has displayed message 1
        // and sent message 2 when message 3 first appears, sentBefore[3] and shownBefore[3] are
        // both 1.
        if (!sent[e.line]) {
            sent[e.line] = true;
            const std::size_t s = senderOf(e.line);
            sentBefore[e.line] = sentBy[s].size();
            shownBefore[e.line] = shownBy[s].size();
            sentBy[s].push_back(e.line);
        }
        const auto user = static_cast<std::size_t>(std::max(userOfTask(e.task), 0));
        // Tasks that are no user end here, so shownBy[0] stays empty and a message from sender 0
        // depends on no displays.
        if (!isDisplayEvent(e.kind) || user < 1 || user > users) continue;
        // The first display of a message fixes its place; a repeat must neither move it later nor
        // list the message twice.
        if (shownAt[user][e.line] == Never) {
            shownAt[user][e.line] = i;
            shownBy[user].push_back(e.line);
        }
    }
    verdict.runDecimals = runTimeDecimals(instants);

    std::size_t senderAt = Never, causalAt = Never;
    // Replaces the kept break when the new one lies earlier in the record. Both positions start at
    // Never, so the first break found is taken, and the result does not depend on the order in
    // which users are checked.
    const auto keep = [&](OrderKept& kept, std::size_t& at, std::size_t i, std::size_t user,
                          std::uint64_t line, std::uint64_t before) {
        if (i >= at) return;
        at = i;
        kept = OrderKept{false, static_cast<int>(user), line, before, events[i].instant};
    };
    for (std::size_t u = 1; u <= users; ++u) {
        // A user that displayed nothing broke no order; the prefixes below cost
        // a list per sender, which a record naming a thousand tasks makes dear.
        if (shownBy[u].empty()) continue;
        const std::vector<std::size_t>& at = shownAt[u];
        // For each sender, the latest place among its first k sent (displayed)
        // messages where this user displayed one: Never when it never did.
        std::vector<std::vector<std::size_t>> sentUpTo(users + 1), shownUpTo(users + 1);
        for (std::size_t s = 0; s <= users; ++s) {
            for (auto* prefix : {&sentUpTo[s], &shownUpTo[s]}) {
                const auto& list = prefix == &sentUpTo[s] ? sentBy[s] : shownBy[s];
                // Entry k is the maximum over the first k messages, with a leading 0 that is later
                // than no event. If messages 1 and 2 were sent in that order and this user
                // displayed them at events 9 and 4, the list is 0, 9, 9. Message 2 had one message
                // sent before it, so entry 1 is read, and 9 > 4 is a break.
                prefix->assign(1, 0);
                for (const std::uint64_t line : list)
                    prefix->push_back(std::max(prefix->back(), at[line]));
            }
        }
        // The first of a prefix this user displayed after place i, or never.
        const auto firstLater = [&](const std::vector<std::uint64_t>& list, std::size_t count,
                                    std::size_t i) {
            // The prefix maxima show that a break exists but not which message caused it. This
            // walk finds the message, and it runs just when a break is being recorded. Returning 0
            // can mean none because lines start at 1.
            for (std::size_t k = 0; k < count; ++k)
                if (at[list[k]] > i) return list[k];
            return std::uint64_t{0};
        };
        bool senderBroken = false, causalBroken = false;
        for (const std::uint64_t line : shownBy[u]) {
            if (senderBroken && causalBroken) break;
            const std::size_t i = at[line];
            const std::size_t s = senderOf(line);
            const std::size_t j = sentBefore[line], k = shownBefore[line];
            const bool earlierSentLater = sentUpTo[s][j] > i;
            if (earlierSentLater && !senderBroken) {
                senderBroken = true;
                keep(verdict.senderOrder, senderAt, i, u, line, firstLater(sentBy[s], j, i));
            }
            const std::uint64_t answered = rows[line - 1].replyTo;
            const bool answerFirst = answered >= 1 && answered <= lines && at[answered] > i;
            // Checking direct dependencies is enough to find a user's first break. If message 3
            // depends on 2 and 2 on 1, a user that displays 3 before 1 either displayed 3 before
            // 2, a direct break here, or displayed 2 before 1, a break at an earlier display.
            // Since a sender's earlier message is itself a dependency, a break of sender order
            // also breaks causal order.
            if ((earlierSentLater || shownUpTo[s][k] > i || answerFirst) && !causalBroken) {
                causalBroken = true;
                // Several dependencies may be late at once; the message replied to is named first,
                // then the sender's earlier message. If neither applies, the break came from what
                // the sender had displayed, so the second search finds a message.
                std::uint64_t before = answerFirst ? answered : firstLater(sentBy[s], j, i);
                if (before == 0) before = firstLater(shownBy[s], k, i);
                keep(verdict.causalOrder, causalAt, i, u, line, before);
            }
        }
    }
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

// Each display event of a user in range adds an entry, repeats included, so a second display of a
// message takes its own place in the comparison. The outer size is the number of users that
// judgeRun works with, and a user without displays has an empty list.
std::vector<std::vector<std::uint64_t>> displayedByUser(const RunRecord& record) {
    std::vector<std::vector<std::uint64_t>> displayed(static_cast<std::size_t>(userCount(record)));
    for (const RunEvent& event : record.events) {
        if (!isDisplayEvent(event.kind)) continue;
        const int user = userOfTask(event.task);
        if (user < 1 || user > static_cast<int>(displayed.size())) continue;
        // A message is named by its line; a record without lines, by its number.
        displayed[static_cast<std::size_t>(user - 1)].push_back(event.line != 0 ? event.line
                                                                                : event.seq);
    }
    return displayed;
}

// The display sequences come first because they set verdict.users, from which judgeOrders sizes
// its tables. The unsent lines must be complete before the messages are counted and the due list
// is built. The last loop reads the held messages, last numbers and crash times as they stand at
// the end of the record. Without a stopped user, progress keeps its initial value of complete,
// also when there are no messages.
Verdict judgeRun(const RunRecord& record) {
    Verdict verdict;
    const std::vector<std::vector<std::uint64_t>> displayed = displayedByUser(record);
    verdict.users = static_cast<int>(displayed.size());
    verdict.agreement = judgeAgreement(displayed);

    // What each user holds back at the end and the last number it was told.
    const std::size_t users = displayed.size();
    std::vector<std::multiset<std::uint64_t>> held(users);
    std::vector<std::uint64_t> lastKnown(users, 0);
    const bool keepsHeld = keepsHeldBack(record.info.order);
    for (const RunEvent& event : record.events) {
        const int user = userOfTask(event.task);
        if (user < 1 || user > static_cast<int>(users)) continue;
        const auto u = static_cast<std::size_t>(user - 1);
        if (event.kind == EventKind::HeldBack) held[u].insert(event.seq);
        if (event.kind == EventKind::DisplayedFromBuffer) {
            // Erasing through the iterator removes one copy. Erasing by value would remove each
            // copy of the number, although a user may have held it back more than once.
            const auto found = held[u].find(event.seq);
            if (found != held[u].end()) held[u].erase(found);
        }
        if (event.kind == EventKind::LastSeqReceived)
            lastKnown[u] = std::max(lastKnown[u], event.seq);
        // A crash loses what was held back, unless the order keeps it.
        if (event.kind == EventKind::Crashed && !keepsHeld) held[u].clear();
    }
    // Crashes: who is down at the end and since when, what reached a user while
    // it was down, and why a user that holds messages was stopped by a crash.
    std::vector<std::int64_t> downSince(users, -1);
    std::vector<std::set<std::uint64_t>> lostWhileDown(users);
    std::vector<std::string> blockedBy(users);
    std::vector<std::uint64_t> blockedAt(users, 0);  // the message held first, by line
    Progress& progress = verdict.progress;
    for (const RunEvent& event : record.events) {
        if (event.kind == EventKind::Crashed && event.task == SequencerTask) {
            progress.sequencerDownSince = event.instant;
            continue;
        }
        const int user = userOfTask(event.task);
        if (user < 1 || user > static_cast<int>(users)) continue;
        const auto u = static_cast<std::size_t>(user - 1);
        switch (event.kind) {
            case EventKind::Crashed:
                downSince[u] = event.instant;
                break;
            // Putting back -1 leaves just a crash without a later restart: a user that crashes at
            // 3, restarts at 5 and crashes at 8 ends with 8.
            case EventKind::Restarted:
                downSince[u] = -1;
                break;
            case EventKind::LostAtDown:
                if (!event.type.empty()) lostWhileDown[u].insert(event.seq);
                break;
            case EventKind::Stuck:
                // Without a cause there is nothing to put into words. While blockedAt is still 0,
                // the last loop names the first missing message instead.
                if (event.cause == WaitCause::None) break;
                blockedBy[u] = "waiting for " +
                               waitWords(event.cause, event.whose, event.seq, user, "message");
                blockedAt[u] = event.seq;
                break;
            default:
                break;
        }
    }

    judgeOrders(record, verdict);
    verdict.takeover = judgeTakeover(record);

    const std::size_t lines = record.info.messages.size();
    std::set<std::uint64_t> unsentLines;
    for (const RunEvent& event : record.events) {
        const bool reply = event.kind == EventKind::NotSent;
        if ((!reply && event.kind != EventKind::NotSentDown) || event.line < 1 ||
            event.line > lines)
            continue;
        // Takes each line once, from whichever event names it first. This keeps the two lists
        // disjoint and, with the range check above, keeps the subtraction of unsent lines from
        // wrapping below zero.
        if (!unsentLines.insert(event.line).second) continue;
        if (reply) {
            // For a reply, the event's seq becomes the answered line; a 0 makes notSentSentence
            // say that the answered message was itself never sent.
            progress.notSent.push_back({event.line, userOfTask(event.task), event.seq});
        } else {
            progress.notSentDown.push_back({event.line, userOfTask(event.task)});
        }
    }
    std::sort(progress.notSentDown.begin(), progress.notSentDown.end(),
              [](const DownUnsent& a, const DownUnsent& b) { return a.line < b.line; });
    std::sort(progress.notSent.begin(), progress.notSent.end(),
              [](const UnsentReply& a, const UnsentReply& b) { return a.line < b.line; });
    progress.messages = lines - unsentLines.size();
    // What every user is due to display, by line: every message sent. Under the
    // sequencer a user displays them by their numbers, and what was never
    // numbered last; the other orders' users know a message by its line, and
    // what the sequencer's users hold or were told is by number.
    // A record without lines (made by hand) knows its messages by number alone.
    const bool numbered = record.info.order == OrderName::Sequencer &&
                          std::any_of(record.events.begin(), record.events.end(),
                                      [](const RunEvent& event) { return event.line != 0; });
    const std::vector<std::uint64_t> numbers = sequenceNumbers(record);
    // Gives the key under which the held, last known and lost messages are looked up. A result of
    // 0 means that the message has no number, so the tests below exclude it before they trust a
    // comparison.
    const auto numberOf = [&](std::uint64_t line) -> std::uint64_t {
        if (!numbered) return line;
        return line < numbers.size() ? numbers[line] : 0;
    };
    std::vector<std::uint64_t> due;
    due.reserve(progress.messages);
    for (std::uint64_t line = 1; line <= lines; ++line) {
        if (unsentLines.count(line) == 0) due.push_back(line);
    }
    if (numbered) {
        std::stable_sort(due.begin(), due.end(), [&](std::uint64_t a, std::uint64_t b) {
            const std::uint64_t x = numberOf(a), y = numberOf(b);
            return (x == 0 ? Never : x) < (y == 0 ? Never : y);
        });
    }
    for (std::size_t u = 0; u < users; ++u) {
        const std::set<std::uint64_t> shown(displayed[u].begin(), displayed[u].end());
        // Only presence counts here, since the order of displays is judged apart. The search stops
        // at the first due message this user did not display.
        const auto missing = std::find_if(
            due.begin(), due.end(), [&shown](std::uint64_t k) { return shown.count(k) == 0; });
        if (missing == due.end()) continue;
        std::uint64_t first = *missing;
        // When a crash blocks the user, the message it is stuck on replaces the first gap, so that
        // waitingFor and blockedBy speak of the same message.
        if (!blockedBy[u].empty() && blockedAt[u] != 0) first = blockedAt[u];
        progress.complete = false;
        const std::uint64_t number = numberOf(first);
        // The multiset is sorted, so its last element is the highest number held. A user that
        // holds 4 while 3 is missing can tell that 3 exists. An unnumbered message would pass this
        // test with its 0, which is why knowsOfIt also asks for a number other than 0.
        const bool holdsLater = !held[u].empty() && *held[u].rbegin() > number;
        const int user = static_cast<int>(u) + 1;
        StoppedUser stopped;
        stopped.user = user;
        stopped.displayed = displayed[u].size();
        stopped.waitingFor = first;
        stopped.waitingForSeq = numbered ? number : 0;
        // A user knows of a message it sent itself.
        stopped.knowsOfIt =
            (number != 0 && (holdsLater || held[u].count(number) != 0 || lastKnown[u] >= number)) ||
            (first <= lines && record.info.messages[first - 1].sender == user);
        stopped.downSince = downSince[u];
        stopped.missedWhileDown = number != 0 && lostWhileDown[u].count(number) != 0;
        stopped.blockedBy = blockedBy[u];
        progress.stopped.push_back(std::move(stopped));
    }
    return verdict;
}

namespace {

// "number 3 was given to Lunch? by the sequencer and to Photo by the standby; ..."
std::string givenTwiceWords(const std::vector<NumberGivenTwice>& twice) {
    // The text ends without a full stop, because agreementSentence follows it either with one or
    // with a further clause.
    std::string text;
    for (std::size_t i = 0; i < twice.size(); ++i) {
        if (i > 0) text += "; ";
        text += formatText("number %d was given to %s by the sequencer and to %s by the standby",
                           {twice[i].seq, twice[i].firstWord, twice[i].secondWord});
    }
    return text;
}

// "User 3 displayed Lunch? as number 3, which the standby declared void: ..."
std::string voidDisplayedWords(const std::vector<VoidDisplayed>& shown) {
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) text += "; ";
        text += formatText(
            "User %d displayed %s as number %d, which the standby declared void: no user up "
            "through the takeover held it",
            {shown[i].user, shown[i].word, shown[i].seq});
    }
    return text;
}

}  // namespace

// The order of the cases matters. A broken agreement with a takeover finding is explained by that
// finding, numbers given twice before void ones, instead of by a place. A held agreement gets a
// caveat when a number was given twice. Void numbers alone change the text just when agreement is
// broken.
std::string agreementSentence(const Verdict& verdict) {
    const Agreement& agreement = verdict.agreement;
    const TakeoverJudged& takeover = verdict.takeover;
    if (!agreement.held && (!takeover.givenTwice.empty() || !takeover.voidDisplayed.empty())) {
        std::string broken = "Agreement broken: ";
        broken += takeover.givenTwice.empty() ? voidDisplayedWords(takeover.voidDisplayed)
                                              : givenTwiceWords(takeover.givenTwice);
        broken += '.';
        return broken;
    }
    if (agreement.held && !takeover.givenTwice.empty()) {
        // With its takeover cleared, the copy passes by both takeover cases, so the inner call
        // returns the plain sentence and does not recurse again. The caller's verdict stays as it
        // was.
        Verdict plain = verdict;
        plain.takeover = {};
        std::string held = agreementSentence(plain);
        held += " Only by luck: ";
        held += givenTwiceWords(takeover.givenTwice);
        held += ", and no two users happened to display different messages under it.";
        return held;
    }
    if (!agreement.held) {
        std::string text = formatText("Agreement broken: at place %d ", {agreement.place});
        for (std::size_t g = 0; g < agreement.differing.size(); ++g) {
            const DisplayedThere& group = agreement.differing[g];
            if (g > 0) text += ", ";
            text += userList(group.users);
            // The first group alone carries the verb: "at place 2 Users 1 and 3 displayed message
            // 2, User 2 message 3."
            text += g == 0 ? formatText(" displayed message %d", {group.message})
                           : formatText(" message %d", {group.message});
        }
        return text + ".";
    }
    if (verdict.users <= 1) return "Agreement held: with one user there is one order.";
    // This must come before the closing sentence, which claims that all users displayed all
    // messages. With a user stopped, a held agreement shows just that no two sequences differ at a
    // place they share.
    if (!verdict.progress.complete) {
        return "Agreement held: what each user displayed is the start of one common order.";
    }
    if (verdict.progress.messages == 0) return "Agreement held: no user displayed a message.";
    return formatText(
        "Agreement held: all %d users displayed the %d %s in the same order.",
        {verdict.users, verdict.progress.messages, messagesWord(verdict.progress.messages)});
}

UnsentList unsentMessages(const Progress& progress) {
    UnsentList list;
    std::vector<UnsentMessage> all;
    all.reserve(progress.notSent.size() + progress.notSentDown.size());
    for (const UnsentReply& reply : progress.notSent)
        all.push_back({reply.line, reply.user, true, reply.answered});
    for (const DownUnsent& down : progress.notSentDown)
        all.push_back({down.line, down.user, false, 0});
    std::sort(all.begin(), all.end(),
              [](const UnsentMessage& a, const UnsentMessage& b) { return a.line < b.line; });
    // A chain of replies can be long: the first few say it.
    list.more = all.size() > UnsentNamed ? all.size() - UnsentNamed : 0;
    // The cut comes after `more` is worked out, since the full size is lost here. Seven unsent
    // messages give five named and `more` = 2. With three, the minimum keeps resize from adding
    // blank entries.
    all.resize(std::min(all.size(), UnsentNamed));
    list.named = std::move(all);
    // Taken from the full list, so a message of a user that was down counts even when the cut left
    // it out of the named ones.
    list.repliesOnly = progress.notSentDown.empty();
    return list;
}

std::string notSentSentence(const Verdict& verdict) {
    const UnsentList unsent = unsentMessages(verdict.progress);
    // The cut keeps at least one entry of a non-empty list, so an empty one here means that
    // nothing was left unsent.
    if (unsent.named.empty()) return {};
    std::string text = "Not sent: ";
    for (std::size_t i = 0; i < unsent.named.size(); ++i) {
        const UnsentMessage& message = unsent.named[i];
        if (i > 0) text += "; ";
        if (!message.reply) {
            text += formatText("message No. %d (User %d was down)", {message.line, message.user});
            continue;
        }
        text += formatText("reply No. %d (", {message.line});
        text += message.answered != 0 ? formatText("User %d never displayed message %d)",
                                                   {message.user, message.answered})
                                      : std::string("it answers a message never sent)");
    }
    if (unsent.more > 0) text += formatText("; and %d more", {unsent.more});
    return text + ".";
}

namespace {

// "at 5.5 s User 2 displayed message 2 before message 1"
std::string breakingDisplay(const Verdict& verdict, const OrderKept& kept) {
    // The decimals were derived from the instants of all events, so the time is written as finely
    // as the others of this verdict. The second message may have been displayed later or not at
    // all, and the wording covers both.
    return formatText(
        "at %s s User %d displayed message %d before message %d",
        {runTimeSeconds(kept.instant, verdict.runDecimals), kept.user, kept.message, kept.before});
}

}  // namespace

// A run with nothing to judge also reads as held, because OrderKept starts that way and
// judgeOrders changes it only on a break.
std::string senderOrderSentence(const Verdict& verdict) {
    const OrderKept& kept = verdict.senderOrder;
    if (kept.held) {
        return "Sender order held: every user displayed each sender's messages in the order "
               "sent.";
    }
    return "Sender order broken: " + breakingDisplay(verdict, kept) +
           ", which its sender had sent first.";
}

std::string causalOrderSentence(const Verdict& verdict) {
    const OrderKept& kept = verdict.causalOrder;
    if (kept.held)
        return "Causal order held: no user displayed a message before one it depends on.";
    return "Causal order broken: " + breakingDisplay(verdict, kept) + ", which it depends on.";
}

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
    const auto since = [&verdict](std::int64_t at) {
        return runTimeSeconds(at, verdict.runDecimals).append(" s");
    };
    std::string text = "Progress stopped: ";
    if (progress.sequencerDownSince >= 0)
        text.append("the sequencer has been down since ")
            .append(since(progress.sequencerDownSince))
            .append("; ");
    for (std::size_t i = 0; i < progress.stopped.size(); ++i) {
        const StoppedUser& user = progress.stopped[i];
        if (i > 0) text += "; ";
        text += formatText(
            "User %d after %d of %d %s",
            {user.user, user.displayed, progress.messages, messagesWord(progress.messages)});
        // Instant 0 is a valid crash time, so the test is for a negative value. A user that is
        // down gets no waiting clause, whatever else is known about it.
        if (user.downSince >= 0) {
            text.append(", down since ").append(since(user.downSince));
            continue;
        }
        // A user that cannot know of the message is told apart by cause: either the message came
        // while it was down, or the record shows no sign of it reaching the user.
        if (!user.knowsOfIt) {
            text += user.missedWhileDown
                        ? formatText(", waiting for more: message %d came while User %d was down",
                                     {user.waitingFor, user.user})
                        : formatText(", waiting for more (it cannot know message %d was sent)",
                                     {user.waitingFor});
            continue;
        }
        text += formatText(", waiting for message %d", {user.waitingFor});
        // A block by a crash outranks a copy missed while down, so one reason is given at most.
        // With neither, the text stops at the message awaited, as in "User 2 after 1 of 3
        // messages, waiting for message 2".
        if (!user.blockedBy.empty()) {
            text.append(": ").append(user.blockedBy);
        } else if (user.missedWhileDown) {
            text += formatText(", which came while User %d was down", {user.user});
        }
    }
    return text + ".";
}

}  // namespace qvaro
