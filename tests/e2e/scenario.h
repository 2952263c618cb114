#pragma once
// What the end-to-end tests type and what they expect to see: the dialogue's
// fixed texts, a scenario of text messages, and the checks of a final board.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console_session.h"

namespace qvaro::e2e {

inline constexpr std::string_view TypePrompt =
    "Please choose message type (Text, Image, Video) or 'End' to stop: ";
inline constexpr std::string_view TextPrompt = "Please enter text message: ";
inline constexpr std::string_view ConfirmPrompt =
    "Your messages will be sent to sequencer in the order as shown above. Continue? [Y]es, [N]o: ";
inline constexpr std::string_view StartLine = "The visualization will start now...";
// A run with options names its order, the sequencer too.
inline constexpr std::string_view OptionsStartLine =
    "The visualization will start now, in order sequencer...";

// The rows the banner and the introduction leave on an 80-column screen.
std::vector<std::string> expectedOpeningRows();

// Types one text message per word, each after its prompt, then "end"; waits
// for the confirmation prompt.
::testing::AssertionResult enterTextScenario(ConsoleSession& session,
                                             const std::vector<std::string>& words);

// Checks that rows[begin...] hold a complete final board for a run of the
// text messages `words`: every section with its header rows and exactly the
// lines its writer produces, then the empty last row. Lines wider than
// `columns` may be wrapped onto several rows (0: never wrapped). On success
// `end` is the index just past that empty row, where the cursor rests.
::testing::AssertionResult finalBoardAt(const std::vector<std::string>& rows, std::size_t begin,
                                        std::size_t columns, const std::vector<std::string>& words,
                                        std::size_t& end);

// The index of the only row equal to `text`; a failure when there is none or more than one.
::testing::AssertionResult onlyRow(const std::vector<std::string>& rows, std::string_view text,
                                   std::size_t& at);

// Rows as one text for failure messages.
std::string dump(const std::vector<std::string>& rows);

}  // namespace qvaro::e2e
