#pragma once
// The program in a detached tmux pane of a given size, on a tmux server of
// the test's own, so that no other tmux server is touched.

#include <string>
#include <vector>

#include "console_session.h"

namespace qvaro::e2e {

class TmuxSession final : public ConsoleSession {
public:
    // Runs the shell command `command` in a new pane; when it ends, the pane
    // shows "EXIT=<status>" on the row where the cursor stood and stays open.
    TmuxSession(const std::string& command, int rows, int columns,
                const std::vector<std::string>& environment = {});
    ~TmuxSession() override;
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    void typeLine(std::string_view text) override;
    std::vector<std::string> transcript() override;
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    int waitForExit(std::chrono::milliseconds timeout) override;

    // Rows of the pane's history that lie above the visible screen.
    int historyRows();

private:
    std::string tmux(std::vector<std::string> arguments);

    std::string socket_;
    std::vector<std::string> environment_;
    bool started_ = false;
};

}  // namespace qvaro::e2e
