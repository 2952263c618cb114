/*
 * Types a scenario into a console session and checks the terminal rows it leaves.
 * enterTextScenario answers the prompts up to the confirmation, which is left to the caller. After
 * the run, finalBoardAt walks down the transcript with a single row index: expectRow compares one
 * row exactly, while matchLine may join several wrapped rows and moves the index past them.
 * Timestamps are matched as any number because they change from run to run.
 */
#include "scenario.h"

#include <algorithm>
#include <regex>

namespace qvaro::e2e {

namespace {

// The glyph rows of Q, -, V, A, R and O, as the banner font stores them.
const std::vector<std::vector<std::string>> BannerGlyphs = {
    {" ██████  ", "██    ██ ", "██    ██ ", "██ ▄▄ ██ ", " ██████  ", "    ▀▀   "},
    {"      ", "      ", "█████ ", "      ", "      ", "     "},
    {"██    ██ ", "██    ██ ", "██    ██ ", " ██  ██  ", "  ████   "},
    {" █████  ", "██   ██ ", "███████ ", "██   ██ ", "██   ██ "},
    {"██████  ", "██   ██ ", "██████  ", "██   ██ ", "██   ██"},
    {" ██████  ", "██    ██ ", "██    ██ ", "██    ██ ", " ██████  "},
};

// Columns of a row of single-width characters: its code points.
std::size_t columns(const std::string& row) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "██" has six bytes and
    // gives 2.
    return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Unwrapped lines; literals with no comma between them join into one. Keep them ASCII, since
// expectedOpeningRows cuts at 80 bytes and takes these for 80 columns.
const std::vector<std::string> IntroductionRows = {
    "This is a visualization of how Q-VARO deal with messages that are not received in order.",
    "Please enter the messages that will be used in visualization. It will be played in same order "
    "and interval.",
    "Note that the time that each messages are sent to sequencer is time you used before submit "
    "another message.",
    "There are 3 types of message you can choose from.",
    "Each of them has the difference communication time delay from sequencer to the user.",
    "- Text (1 second + random communication time)",
    "- Image (5 seconds + random communication time)",
    "- Video. (10 seconds + random communication time)",
    "The random communication time is calculated when the sequencer forward message to each user. "
    "(range between "
    "0-5 seconds)",
};

const std::string Stamp = "Timestamp [0-9]+";

struct Section {
    std::string header;
    std::vector<std::regex> lines;  // the lines in this order, or as a set for users
};

// Puts a backslash before each character with a meaning in a regex, so a word matches only itself:
// "a.b" becomes "a\.b".
std::string escaped(const std::string& word) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(word, special, R"(\$&)");
}

::testing::AssertionResult expectRow(const std::vector<std::string>& rows, std::size_t at,
                                     const std::string& want) {
    if (at >= rows.size())
        return ::testing::AssertionFailure()
               << "board ends early; wanted row " << at << ": \"" << want << "\"";
    if (rows[at] != want) {
        return ::testing::AssertionFailure()
               << "row " << at << " is \"" << rows[at] << "\", wanted \"" << want << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Matches one written line that starts at rows[at]: the row alone, or the row
// and the rows after it, each filled back to `columns` with the blanks the
// transcript cut off, as a terminal that wrapped the line shows it. The
// shortest span that matches wins; `at` moves past it.
bool matchLine(const std::vector<std::string>& rows, std::size_t& at, std::size_t columns,
               const std::regex& pattern, std::string& line, std::smatch& match) {
    constexpr std::size_t MaxRowsPerLine = 4;
    line.clear();
    for (std::size_t span = 1; span <= MaxRowsPerLine && at + span <= rows.size(); ++span) {
        if (span > 1) {
            // With `columns` 0 only a single row is tried. A joined line longer than the rows it
            // covers cannot be padded; resizing would cut text off it.
            if (columns == 0 || line.size() > columns * (span - 1)) return false;
            // A row of 78 characters at 80 columns gets its two blanks back, so the next row's
            // text starts at offset 80.
            line.resize(columns * (span - 1), ' ');
        }
        line += rows[at + span - 1];
        // `match` points into `line`, so both belong to the caller and are good until the next
        // call. On a miss `at` stays, and another pattern can be tried from the same row.
        if (std::regex_match(line, match, pattern)) {
            at += span;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> expectedOpeningRows() {
    std::vector<std::string> rows;
    // Every glyph filled to its widest row, the glyphs side by side, the block
    // of 49 columns centred with a margin of (80 - 49) / 2 = 15.
    for (std::size_t r = 0; r < 6; ++r) {
        std::string row(15, ' ');
        for (const auto& glyph : BannerGlyphs) {
            std::size_t width = 0;
            // Widths are counted in columns, not bytes: Q, -, V, A, R and O give 9 + 6 + 9 + 8 + 8
            // + 9 = 49. The last row of R has 7 columns and gets one blank.
            for (const auto& g : glyph) width = std::max(width, columns(g));
            const std::string part = r < glyph.size() ? glyph[r] : std::string();
            row += part + std::string(width - columns(part), ' ');
        }
        rows.push_back(trimRight(row));
    }
    rows.emplace_back();  // the banner block's last line: margin blanks only
    // An 80-column terminal wraps the two long introduction lines.
    for (const auto& line : IntroductionRows) {
        // Cuts in mid-word, as the terminal does: 100 characters give rows of 80 and 20.
        for (std::size_t at = 0; at < line.size(); at += 80)
            rows.push_back(trimRight(line.substr(at, 80)));
    }
    rows.emplace_back();
    return rows;
}

::testing::AssertionResult enterTextScenario(ConsoleSession& session,
                                             const std::vector<std::string>& words) {
    int turn = 0;
    for (const auto& word : words) {
        ++turn;
        // The same prompts come back for every message, so the turn-th one is awaited; an earlier
        // one would let the answer be typed too soon. Two words need type prompts 1, 2 and 3, the
        // last answered with "end".
        if (!session.waitForText(TypePrompt, turn))
            return ::testing::AssertionFailure() << "no type prompt " << turn;
        session.typeLine("text");
        if (!session.waitForText(TextPrompt, turn))
            return ::testing::AssertionFailure() << "no content prompt " << turn;
        session.typeLine(word);
    }
    if (!session.waitForText(TypePrompt, turn + 1))
        return ::testing::AssertionFailure() << "no last type prompt";
    session.typeLine("end");
    if (!session.waitForText(ConfirmPrompt)) {
        return ::testing::AssertionFailure() << "no confirmation prompt\n"
                                             << dump(session.transcript());
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult finalBoardAt(const std::vector<std::string>& rows, std::size_t begin,
                                        std::size_t columns, const std::vector<std::string>& words,
                                        std::size_t& end) {
    std::size_t at = begin;
    const auto n = words.size();
    std::string line;
    std::smatch match;
    // Each call replaces `line` and `match`, so captures have to be read before the next one; only
    // a match moves `at`.
    const auto lineAt = [&](const std::regex& pattern) {
        return matchLine(rows, at, columns, pattern, line, match);
    };
    const auto unexpected = [&](const std::string& what) {
        return ::testing::AssertionFailure()
               << what << " at row " << at << ": \"" << (at < rows.size() ? rows[at] : "") << "\"";
    };
    const auto headerRows = [&](const std::string& title) {
        for (const std::string& header : {std::string(), title, std::string()}) {
            if (auto r = expectRow(rows, at++, header); !r) return r;
        }
        return ::testing::AssertionSuccess();
    };

    // Main: one hand-over line per message, in scenario order.
    if (auto r = headerRows("# Main"); !r) return r;
    for (std::size_t i = 0; i < n; ++i) {
        const std::regex sent(" SUCCESS  SENT MESSAGE, " + Stamp + ", Type text, " +
                              escaped(words[i]));
        if (!lineAt(sent)) return unexpected("Main line " + std::to_string(i + 1));
    }

    // Sequencer: per message its reception and one forwarding per user.
    if (auto r = headerRows("## Sequencer"); !r) return r;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string content = "Type text, " + escaped(words[i]);
        // Four lines in a fixed order per message, so three words make twelve.
        std::vector<std::regex> expected = {
            std::regex(" INFO  RECEIVED MESSAGE, " + Stamp + ", " + content)};
        for (int user = 1; user <= 3; ++user) {
            expected.emplace_back(" SUCCESS  SENT MESSAGE TO USER " + std::to_string(user) + ", " +
                                  Stamp + ", Seq " + std::to_string(i + 1) + ", " + content);
        }
        for (const auto& pattern : expected) {
            if (!lineAt(pattern)) {
                return unexpected("Sequencer line for message " + std::to_string(i + 1));
            }
        }
    }

    // Users: every message displayed once, in sequence order, early ones held back first.
    std::string anyWord;
    // Taking any of the words lets a line with the wrong one still match, so it is reported as out
    // of order below.
    for (const auto& word : words) anyWord += (anyWord.empty() ? "" : "|") + escaped(word);
    // Group 2 is the sequence number and group 3 the word; the order check below uses these
    // numbers.
    const std::regex displayed(" SUCCESS  (RECEIVED MESSAGE AND DISPLAY|DISPLAY FROM BUFFER), " +
                               Stamp + ", Seq ([0-9]+), Type text, (" + anyWord + ")");
    const std::regex heldBack(" INFO  RECEIVED MESSAGE AND ADDED TO BUFFER, " + Stamp +
                              ", Seq ([0-9]+), Type text, (" + anyWord + ")");
    for (int user = 1; user <= 3; ++user) {
        const std::string who = "User " + std::to_string(user);
        const std::string title =
            std::string(static_cast<std::size_t>(user + 2), '#') + " User  " + std::to_string(user);
        if (auto r = headerRows(title); !r) return r;
        std::size_t shown = 0;
        std::size_t held = 0;
        // Runs until the n-th display. If message 2 arrives before 1 and 3 comes last, the lines
        // are: 2 held, then 1, 2 and 3 displayed.
        while (shown < n) {
            const std::size_t lineStart = at;
            if (lineAt(displayed)) {
                ++shown;
                if (match[2] != std::to_string(shown) || match[3] != words[shown - 1]) {
                    // Back to the start of the line, so that the failure names that row and not
                    // the one after.
                    at = lineStart;
                    return unexpected(who + " displays out of order");
                }
            } else if (lineAt(heldBack)) {
                // Message 1 never has to wait, so at most n - 1 can be held; with a single word
                // one held line already fails.
                if (++held >= n) return unexpected(who + " holds back too much");
            } else {
                return unexpected(who + " line");
            }
        }
    }
    // The board ends with a line break: its last row shows nothing.
    if (auto r = expectRow(rows, at++, ""); !r) return r;
    // Set on success only: the row after the empty one, where the run test expects the cursor.
    end = at;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult onlyRow(const std::vector<std::string>& rows, std::string_view text,
                                   std::size_t& at) {
    const auto count = std::count(rows.begin(), rows.end(), text);
    // Only whole rows count. Two copies fail just as none does, and `at` is written only when
    // there is exactly one.
    if (count != 1) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" is " << count << " times on the terminal\n"
               << dump(rows);
    }
    at = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), text) - rows.begin());
    return ::testing::AssertionSuccess();
}

// The index before each bar is the row number used in the failure messages.
std::string dump(const std::vector<std::string>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) text += std::to_string(i) + "|" + rows[i] + "\n";
    return text;
}

}  // namespace qvaro::e2e
