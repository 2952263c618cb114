/*
 * Turns the record of a run into its closing summary. One pass over the events fills a tally per
 * user: an event first updates that user's counters, then a watch on the messages the user is
 * missing. Whatever is still open after the last event is counted to the run's end. The tallies
 * become the rows of a plain-text table, whose optional columns depend on the run's settings and
 * events. The run's line and the sentences below it draw on a single verdict on the same record.
 * Events are taken in record order, so a hold has to come before its display for the counts to
 * fit.
 */
#include "core/record/summary.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "core/record/event_links.h"
#include "core/record/record_bounds.h"
#include "core/record/verdict.h"
#include "core/scenario/process_fault.h"
#include "core/text/format.h"

namespace qvaro {

namespace {

// When a user knew a message was missing, until it displayed that message.
struct GapWatch {
    std::set<std::uint64_t> shown;
    // A multiset, since the same number can be held more than once; each display from the buffer
    // takes out one copy.
    std::multiset<std::uint64_t> held;
    std::uint64_t next = 1;  // the first message not displayed
    // The highest last number the user was told. It reveals a missing message even when no later
    // copy is held.
    std::uint64_t lastKnown = 0;
    // Set while a gap is open, and then it times the wait for message `next`.
    std::optional<std::int64_t> openSince;

    // After one of the user's events at `instant`: closes the gap its display filled
    // (giving the wait) and opens one the user can now see.
    std::optional<std::int64_t> after(std::int64_t instant) {
        std::optional<std::int64_t> closed;
        const std::uint64_t missing = next;
        while (shown.count(next) > 0) ++next;
        // A move of `next` means the awaited message was displayed. With 2 and 3 missing and 4
        // held, displaying 2 ends the wait for 2, and the check below opens a new one for 3 at the
        // same instant.
        if (openSince && next != missing) {
            closed = nanosBetween(*openSince, instant);
            openSince.reset();
        }
        // The largest held number is enough: 3 held with `next` at 2 shows that 2 is missing,
        // while 2 held with `next` at 2 does not.
        const bool holdsLater = !held.empty() && *held.rbegin() > next;
        // A gap already open keeps its first instant. A last number equal to `next` counts too,
        // because that message itself is then missing.
        if (!openSince && (holdsLater || lastKnown >= next)) openSince = instant;
        return closed;
    }
};

// Keeps the longer wait together with its flag. On a tie only an open wait replaces the kept one,
// so an open wait of 0 still sets the flag against the initial 0.
void keepLongest(std::int64_t wait, bool open, std::int64_t& longest, bool& stillOpen) {
    if (wait < longest || (wait == longest && !open)) return;
    longest = wait;
    stillOpen = open;
}

}  // namespace

std::vector<UserTally> tallyUsers(const RunRecord& record) {
    // Bounded before it sizes the vectors below, whatever number the record gives.
    int users = std::clamp(record.info.users, 0, MaxRecordTasks - 2);
    // Starts at the lowest value so that the latest instant wins even if it is negative; without
    // events it is never used.
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    for (const RunEvent& event : record.events) {
        end = std::max(end, event.instant);
        // A standby is not a user, so its task must not raise the count.
        if (isStandbyTask(record.info, event.task)) continue;
        users = std::max(users, userOfTask(static_cast<TaskIndex>(taskSlot(event.task))));
    }
    std::vector<UserTally> tallies(static_cast<std::size_t>(users));
    for (int u = 0; u < users; ++u) tallies[static_cast<std::size_t>(u)].user = u + 1;
    // These vectors run parallel to `tallies`: slot u belongs to user u + 1.
    std::vector<int> buffered(tallies.size(), 0);
    std::vector<GapWatch> gaps(tallies.size());
    std::vector<std::optional<std::int64_t>> downSince(tallies.size());

    // Entry i gives the index of the event that displayed the copy held back at event i, or
    // NoEvent.
    const std::vector<std::ptrdiff_t> releases = holdBackReleases(record);
    // A copy is received when it came over a link: under the sequencer a sender's
    // own message comes back so; under the other orders it never leaves its sender.
    const bool ownComesBack = record.info.order == OrderName::Sequencer;
    const auto received = [&](const RunEvent& event, int user) {
        // Lines count from 1. An event whose line names no message cannot be matched with a sender
        // and counts as received.
        if (ownComesBack || event.line < 1 || event.line > record.info.messages.size()) return true;
        return record.info.messages[event.line - 1].sender != user;
    };
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        const int user = userOfTask(event.task);
        // Events without a tally slot are dropped before user - 1 is used as an index.
        if (user == 0 || user > users) continue;
        const auto u = static_cast<std::size_t>(user - 1);
        UserTally& tally = tallies[u];
        int& inBuffer = buffered[u];
        GapWatch& gap = gaps[u];
        switch (event.kind) {
            case EventKind::Displayed:
                if (received(event, user)) ++tally.received;
                gap.shown.insert(event.seq);
                break;
            case EventKind::HeldBack: {
                // Counted here and not again at DisplayedFromBuffer, so a copy that passes through
                // the buffer is received once.
                if (received(event, user)) ++tally.received;
                ++tally.heldBack;
                // Incremented before the comparison, so the copy just held is included: two holds,
                // one display and another hold give a largest buffer of 2.
                tally.largestBuffer = std::max(tally.largestBuffer, ++inBuffer);
                gap.held.insert(event.seq);
                const bool never = releases[i] == NoEvent;
                const std::int64_t until =
                    never ? end : record.events[static_cast<std::size_t>(releases[i])].instant;
                keepLongest(nanosBetween(event.instant, until), never, tally.longestHeldBack,
                            tally.stillHeld);
                break;
            }
            case EventKind::DisplayedFromBuffer: {
                // Stops at 0: a crash resets the count, and a display without a counted hold must
                // not make it negative.
                inBuffer = std::max(inBuffer - 1, 0);
                gap.shown.insert(event.seq);
                const auto held = gap.held.find(event.seq);
                // Erasing by iterator removes one copy; erasing by value would remove all copies
                // with that number.
                if (held != gap.held.end()) gap.held.erase(held);
                break;
            }
            case EventKind::CopyLost:
                ++tally.lost;
                break;
            case EventKind::ResendRequested:
                ++tally.requests;
                break;
            case EventKind::DuplicateIgnored:
                ++tally.duplicates;
                break;
            case EventKind::LastSeqReceived:
                gap.lastKnown = std::max(gap.lastKnown, event.seq);
                break;
            case EventKind::Crashed:
                // A repeated crash without a restart keeps the first instant, so the time down is
                // not cut short.
                if (!downSince[u]) downSince[u] = event.instant;
                inBuffer = 0;
                break;
            case EventKind::Restarted:
                // Spans add up: down from 1 s to 3 s and from 5 s to 6 s gives 3 s. A restart
                // without a crash adds nothing.
                if (downSince[u]) tally.down += nanosBetween(*downSince[u], event.instant);
                downSince[u].reset();
                break;
            case EventKind::LostAtDown:
                ++tally.lostWhileDown;
                break;
            default:
                break;
        }
        // Runs after the switch because it needs the sets already updated. A wait returned here
        // has ended, hence false.
        if (const auto waited = gap.after(event.instant)) {
            keepLongest(*waited, false, tally.longestGapWait, tally.gapStillOpen);
        }
    }
    for (std::size_t u = 0; u < tallies.size(); ++u) {
        // No restart followed, so the span is closed at the last event's instant.
        if (downSince[u]) tallies[u].down += nanosBetween(*downSince[u], end);
        if (gaps[u].openSince) {
            keepLongest(nanosBetween(*gaps[u].openSince, end), true, tallies[u].longestGapWait,
                        tallies[u].gapStillOpen);
        }
    }
    return tallies;
}

std::string tenthsOfSeconds(std::int64_t nanos) {
    constexpr std::int64_t Tenth = 100'000'000;
    std::int64_t tenths = nanos / Tenth;
    // Rounding by the remainder avoids adding half a tenth first, which could overflow near the
    // limits. For -1'250'000'000 the quotient is -12 and the rest -50'000'000, giving -13 and
    // "-1.3"; -40'000'000 gives "0.0" without a sign.
    const std::int64_t rest = nanos % Tenth;
    if (rest >= Tenth / 2) ++tenths;
    if (rest <= -Tenth / 2) --tenths;
    // Unsigned negation is defined for every value, the most negative included.
    const std::uint64_t magnitude =
        tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
    // Appended rather than prefixed: "x" + std::string gives the MinGW
    // release build a false -Wrestrict.
    std::string text = tenths < 0 ? "-" : "";
    text.append(std::to_string(magnitude / 10)).append(".").append(std::to_string(magnitude % 10));
    return text;
}

namespace {

// Columns: the first left-aligned, the others right-aligned, two blanks apart.
std::string tableText(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        // Widths are in bytes, which equal columns for the ASCII cells built below.
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out.push_back('\n');
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            // The subtraction cannot wrap, since the width is that of the column's longest cell.
            const std::string pad(widths[c] - cell.size(), ' ');
            if (c == 0) {
                out.append(cell);
                // A row with a single cell gets no trailing blanks.
                if (rows[r].size() > 1) out.append(pad);
            } else {
                out.append("  ");
                out.append(pad);
                out.append(cell);
            }
        }
    }
    return out;
}

bool recordHasLosses(const RunRecord& record) {
    // The settings count as well as the events, so a run set up with loss shows these columns even
    // when they are all 0.
    if (record.info.recover || record.info.loss) return true;
    return std::any_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::CopyLost || e.kind == EventKind::ResendRequested ||
               e.kind == EventKind::DuplicateIgnored;
    });
}

// Whether users could ask for missing messages again: then they wait for gaps.
bool recordHasRecovery(const RunRecord& record) {
    if (record.info.recover) return true;
    return std::any_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::ResendRequested || e.kind == EventKind::LastSeqReceived;
    });
}

bool recordHasCrashes(const RunRecord& record) {
    return std::any_of(record.events.begin(), record.events.end(),
                       [](const RunEvent& e) { return e.kind == EventKind::Crashed; });
}

// ", crashes: User 2 at 1.0 s, back at 3.0 s; the sequencer at 4.0 s", each
// instant with the decimals the board and the verdict write it with.
std::string crashesText(const RunRecord& record, int decimals) {
    std::string text;
    // Per task, the position of its open crash in `spans` plus 1, with 0 for none. If User 2
    // crashes, then the sequencer, User 2's entry stays 1 and its restart is added to the first
    // span.
    std::vector<std::size_t> open(static_cast<std::size_t>(MaxRecordTasks), 0);
    std::vector<std::string> spans;
    for (const RunEvent& e : record.events) {
        const auto task = static_cast<std::size_t>(taskSlot(e.task));
        if (e.kind == EventKind::Crashed) {
            std::string span =
                processName(e.task == SequencerTask ? SequencerProcess : userOfTask(e.task));
            span.append(" at ").append(runTimeSeconds(e.instant, decimals)).append(" s");
            spans.push_back(std::move(span));
            open[task] = spans.size();
        } else if (e.kind == EventKind::Restarted && open[task] != 0) {
            spans[open[task] - 1]
                .append(", back at ")
                .append(runTimeSeconds(e.instant, decimals))
                .append(" s");
            // Another restart without a new crash then changes nothing.
            open[task] = 0;
        }
    }
    // Without crashes the text stays empty, so the caller can append it unconditionally.
    for (std::size_t i = 0; i < spans.size(); ++i)
        text.append(i == 0 ? ", crashes: " : "; ").append(spans[i]);
    return text;
}

}  // namespace

std::vector<SummaryLine> summaryLines(const RunRecord& record) {
    const std::vector<UserTally> tallies = tallyUsers(record);
    const bool losses = recordHasLosses(record);

    const bool gaps = recordHasRecovery(record);
    const bool crashes = recordHasCrashes(record);
    std::vector<std::vector<std::string>> rows;
    // The rows below must add their cells in the same order and under the same conditions as these
    // headings. With every group present there are 5 + 3 + 1 + 2 = 11 columns.
    rows.push_back({"User", "Received", "Held back", "Longest held back", "Largest buffer"});
    if (losses) {
        for (const char* heading : {"Lost", "Requests", "Duplicates"}) rows[0].push_back(heading);
    }
    if (gaps) rows[0].push_back("Longest wait for a gap");
    if (crashes) {
        for (const char* heading : {"Time down", "Lost while down"}) rows[0].push_back(heading);
    }
    for (const UserTally& t : tallies) {
        std::vector<std::string> row{
            "User " + std::to_string(t.user), std::to_string(t.received),
            std::to_string(t.heldBack),
            tenthsOfSeconds(t.longestHeldBack) + (t.stillHeld ? " s, still held" : " s"),
            std::to_string(t.largestBuffer)};
        if (losses) {
            for (int n : {t.lost, t.requests, t.duplicates}) row.push_back(std::to_string(n));
        }
        if (gaps) {
            row.push_back(tenthsOfSeconds(t.longestGapWait) +
                          (t.gapStillOpen ? " s, still waiting" : " s"));
        }
        if (crashes) {
            row.push_back(tenthsOfSeconds(t.down) + " s");
            row.push_back(std::to_string(t.lostWhileDown));
        }
        rows.push_back(std::move(row));
    }

    const Verdict verdict = judgeRun(record);
    // The run's messages are those sent: a reply never sent is named apart.
    const std::size_t sent = verdict.progress.messages;
    // Starting from 0 makes a run without events last 0.0 s.
    std::int64_t duration = 0;
    for (const RunEvent& event : record.events) duration = std::max(duration, event.instant);
    std::string run = formatText("Run: %d %s in %s s", {sent, sent == 1 ? "message" : "messages",
                                                        tenthsOfSeconds(duration)});
    run.append(", order ").append(orderNameText(record.info.order));
    // Seed and speed are named only when the record has them.
    if (record.info.seed) run += formatText(", seed %d", {*record.info.seed});
    if (record.info.speed) run += formatText(", speed %v", {*record.info.speed});
    // Uses the verdict's decimals, so that an instant reads the same here and there.
    run += crashesText(record, verdict.runDecimals);
    run += ".";

    const auto said = [](bool held) { return held ? LineKind::Success : LineKind::Error; };
    std::vector<SummaryLine> lines{
        {LineKind::Info, tableText(rows)},
        {LineKind::Info, run},
        {said(verdict.agreement.held), agreementSentence(verdict)},
        {said(verdict.progress.complete), progressSentence(verdict)},
        {said(verdict.senderOrder.held), senderOrderSentence(verdict)},
        {said(verdict.causalOrder.held), causalOrderSentence(verdict)},
    };
    // An empty sentence means there is nothing to report, and the line is left out.
    if (std::string notSent = notSentSentence(verdict); !notSent.empty())
        lines.push_back({LineKind::Error, std::move(notSent)});
    return lines;
}

}  // namespace qvaro
