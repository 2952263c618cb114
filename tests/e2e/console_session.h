#pragma once
// A running program on a terminal that a test can type into and read back.
// Two kinds: a pseudo-terminal interpreted by libvterm, and a tmux pane.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvaro::e2e {

using namespace std::chrono_literals;

struct CursorPosition {
    int row = 0;  // counted in the transcript: scrollback rows first, then the screen
    int column = 0;
};

class ConsoleSession {
public:
    virtual ~ConsoleSession() = default;

    // Types the text followed by Enter.
    virtual void typeLine(std::string_view text) = 0;

    // Every row that has been shown, oldest first: the scrollback, then the
    // screen. Rows are cut at their last non-blank character.
    virtual std::vector<std::string> transcript() = 0;

    // Lets the program run until `done` holds or the time is up; tells which.
    virtual bool waitUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout) = 0;

    // Waits for the program to end; its exit status, or -1 when it is still
    // running after `timeout` or did not exit normally.
    virtual int waitForExit(std::chrono::milliseconds timeout) = 0;

    // How often `text` occurs in what the terminal shows, blanks at its end not counted.
    virtual int occurrences(std::string_view text);

    // Waits until `text` occurs `count` times in the transcript.
    bool waitForText(std::string_view text, int count = 1, std::chrono::milliseconds timeout = 10s);
};

// Removes blanks at the end of a row.
std::string trimRight(std::string_view row);

}  // namespace qvaro::e2e
