/*
 * Condenses a run into a short text for the console: a table with one row per user, a line about
 * the run, and a verdict on whether the users displayed the same messages in the same order.
 * tallyUsers walks the events once and fills one tally per user; the table and sameOrderCheck both
 * work from these tallies. renderSummary puts the parts together and centres them as one block.
 */
#include "record/summary.h"

#include <algorithm>
#include <array>

#include "console/centre.h"
#include "console/format.h"
#include "console/label.h"
#include "record/event_links.h"
#include "record/record_bounds.h"

namespace qvaro {

std::vector<UserTally> tallyUsers(const RunRecord& record) {
    // The recorded number of users is only a starting value: an event of a higher user raises it,
    // so that user gets a tally too. Users without events keep a row of zeros.
    int users = std::clamp(record.info.users, 0, MaxRecordTasks - 2);
    for (const RunEvent& event : record.events) {
        users = std::max(users, userOfTask(static_cast<TaskIndex>(taskSlot(event.task))));
    }
    std::vector<UserTally> tallies(static_cast<std::size_t>(users));
    for (int u = 0; u < users; ++u) tallies[static_cast<std::size_t>(u)].user = u + 1;
    // How many messages each user holds back at the moment, while largestBuffer keeps the peak.
    // Both depend on the events being visited in the order of the record.
    std::vector<int> buffered(tallies.size(), 0);

    // For each event, the index of the event that ended its hold-back, or NoEvent.
    const std::vector<std::ptrdiff_t> releases = holdBackReleases(record);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        const int user = userOfTask(event.task);
        // Users count from 1 and tallies from 0. User 0 stands for a task that is no user, and
        // without this test it would index before the first tally.
        if (user == 0 || user > users) continue;
        UserTally& tally = tallies[static_cast<std::size_t>(user - 1)];
        int& inBuffer = buffered[static_cast<std::size_t>(user - 1)];
        switch (event.kind) {
            case EventKind::Displayed:
                ++tally.received;
                tally.displayed.push_back(event.seq);
                break;
            case EventKind::HeldBack:
                // A message held back is counted as received here, not again when it leaves the
                // buffer. One that is held back and later shown thus gives received 1, heldBack 1
                // and one entry in displayed.
                ++tally.received;
                ++tally.heldBack;
                tally.largestBuffer = std::max(tally.largestBuffer, ++inBuffer);
                // A message that was never released has no end to its wait, so it does not count
                // towards the longest one.
                if (releases[i] != NoEvent) {
                    const RunEvent& shown = record.events[static_cast<std::size_t>(releases[i])];
                    tally.longestWait =
                        std::max(tally.longestWait, nanosBetween(event.instant, shown.instant));
                }
                break;
            case EventKind::DisplayedFromBuffer:
                tally.displayed.push_back(event.seq);
                // Stays at 0 if a release comes without a hold-back before it, so later peaks are
                // not understated.
                inBuffer = std::max(inBuffer - 1, 0);
                break;
            case EventKind::CopyLost:
                ++tally.lost;
                break;
            case EventKind::ResendRequested:
                ++tally.requests;
                break;
            case EventKind::DuplicateIgnored:
                ++tally.duplicates;
                break;
            default:
                break;
        }
    }
    return tallies;
}

// Rounds to the nearest tenth, halves away from zero: 1,250,000,000 ns are 12 tenths with a rest
// of 50,000,000, which gives 13 and "1.3". Rounding comes before the split at the decimal point,
// so 1.96 s carries over to "2.0". The sign is taken from the rounded value, so -0.03 s gives
// "0.0" without a minus.
std::string tenthsOfSeconds(std::int64_t nanos) {
    constexpr std::int64_t Tenth = 100'000'000;
    std::int64_t tenths = nanos / Tenth;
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
        // Rows may differ in length; the widths grow to the longest row, and a cell's width is its
        // number of bytes.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out.push_back('\n');
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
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

// The settings alone are enough, so a run set up for losses shows the extra columns even if
// nothing was lost.
bool recordHasLosses(const RunRecord& record) {
    if (record.info.recover || record.info.loss) return true;
    return std::any_of(record.events.begin(), record.events.end(), [](const RunEvent& e) {
        return e.kind == EventKind::CopyLost || e.kind == EventKind::ResendRequested ||
               e.kind == EventKind::DuplicateIgnored;
    });
}

// {1, 2, 3} gives "numbers 1 to 3", while {2, 1} gives "the same 2 numbers". An empty list would
// read "numbers 1 to 0", so the caller must deal with that case first.
std::string numbersText(const std::vector<std::uint64_t>& seqs) {
    bool oneToK = true;
    for (std::size_t i = 0; i < seqs.size(); ++i) oneToK = oneToK && seqs[i] == i + 1;
    if (seqs.size() == 1 && oneToK) return "number 1";
    if (oneToK) return formatText("numbers 1 to %d", {seqs.size()});
    return formatText("the same %d numbers", {seqs.size()});
}

// The check of the exercise: true and the sentence, or false and the first difference.
std::pair<bool, std::string> sameOrderCheck(const std::vector<UserTally>& tallies) {
    // Each user is compared with the first only, which is enough: lists equal to the same list are
    // equal to each other.
    if (tallies.empty()) return {true, "No user took part."};
    const UserTally& first = tallies.front();
    for (const UserTally& other : tallies) {
        const auto& a = first.displayed;
        const auto& b = other.displayed;
        // The common places are compared before the lengths. {1, 2, 3} against {1, 3} is therefore
        // reported as another order at place 2, and {1, 2, 3} against {1, 2} as a different number
        // of messages.
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t place = 0; place < common; ++place) {
            if (a[place] != b[place]) {
                return {false, formatText("NOT the same order: at place %d User %d displayed "
                                          "message %d, User %d message %d.",
                                          {place + 1, first.user, a[place], other.user, b[place]})};
            }
        }
        if (a.size() != b.size()) {
            return {false, formatText("NOT the same numbers: User %d displayed %d messages, "
                                      "User %d displayed %d.",
                                      {first.user, a.size(), other.user, b.size()})};
        }
    }
    // The loop has shown all lists to be equal, so an empty first list means that nobody displayed
    // anything.
    if (first.displayed.empty())
        return {true, "Same order everywhere: no user displayed a message."};
    if (tallies.size() == 1) {
        return {true, formatText("User 1 displayed %s in order.", {numbersText(first.displayed)})};
    }
    return {true, formatText("Same order everywhere: all %d users displayed %s in the same order.",
                             {tallies.size(), numbersText(first.displayed)})};
}

}  // namespace

std::string renderSummary(const RunRecord& record, int consoleWidth) {
    const std::vector<UserTally> tallies = tallyUsers(record);
    const bool losses = recordHasLosses(record);

    std::vector<std::vector<std::string>> rows;
    rows.push_back({"User", "Received", "Held back", "Longest wait", "Largest buffer"});
    if (losses) {
        for (const char* heading : {"Lost", "Requests", "Duplicates"}) rows[0].push_back(heading);
    }
    for (const UserTally& t : tallies) {
        std::vector<std::string> row{"User " + std::to_string(t.user), std::to_string(t.received),
                                     std::to_string(t.heldBack),
                                     tenthsOfSeconds(t.longestWait) + " s",
                                     std::to_string(t.largestBuffer)};
        // The same flag added the three headings, in this order, so cells and headings stay in
        // step.
        if (losses) {
            for (int n : {t.lost, t.requests, t.duplicates}) row.push_back(std::to_string(n));
        }
        rows.push_back(std::move(row));
    }

    // The duration is the latest instant, counted from 0 and not from the first event. A run
    // without events lasts "0.0" s.
    std::int64_t duration = 0;
    for (const RunEvent& event : record.events) duration = std::max(duration, event.instant);
    std::string run =
        formatText("Run: %d %s in %s s", {record.info.messages.size(),
                                          record.info.messages.size() == 1 ? "message" : "messages",
                                          tenthsOfSeconds(duration)});
    if (record.info.seed) run += formatText(", seed %d", {*record.info.seed});
    if (record.info.speed) run += formatText(", speed %v", {*record.info.speed});
    run += ".";

    const auto [same, check] = sameOrderCheck(tallies);
    // The verdict decides the label of the last part only; the table and the run line are
    // information either way.
    const std::string text = InfoLabel.render(tableText(rows)) + "\n" + InfoLabel.render(run) +
                             "\n" + (same ? SuccessLabel : ErrorLabel).render(check);
    return centreForWidth(text, consoleWidth);
}

}  // namespace qvaro
