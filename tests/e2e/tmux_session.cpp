/*
 * Runs a shell command in a detached tmux session on a private socket and drives it from outside:
 * send-keys types into it, and capture-pane reads the pane back as text. Each exchange is a tmux
 * client run of its own. The exit status comes back as text too, on a marker row that waitForExit
 * polls for.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "process.h"

namespace qvaro::e2e {

namespace {

constexpr const char* SessionName = "e2e";
constexpr std::string_view ExitMarker = "EXIT=";

std::string ownSocketName() {
    // The process id separates test programs running at once, the counter the sessions within one
    // program, which end in -0, -1 and so on.
    static std::atomic<int> counter{0};
    return "qvaro-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// tmux needs a home directory and must not think it runs inside another tmux.
std::vector<std::string> tmuxEnvironment() {
    std::vector<std::string> overrides;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') overrides.push_back("HOME=/tmp");
    return environmentWith(overrides, {"TMUX", "TMUX_PANE"});
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, int rows, int columns,
                         const std::vector<std::string>& environment)
    : socket_(ownSocketName()), environment_(tmuxEnvironment()) {
    // The options -f, -u and -L must come before the new-session command. With /dev/null as
    // configuration, the user's own tmux settings stay out.
    std::vector<std::string> arguments = {
        "-f",        "/dev/null", "new-session",           "-d", "-s",
        SessionName, "-x",        std::to_string(columns), "-y", std::to_string(rows)};
    for (const auto& assignment : environment) {
        arguments.push_back("-e");
        arguments.push_back(assignment);
    }
    // The sleep keeps the pane open after the command has ended; without it the session would
    // close and take its text along.
    arguments.push_back(command + "; echo " + std::string(ExitMarker) + "$?; sleep 600");
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    started_ = runCommand(argv, environment_, 30, false).status == 0;
    if (started_) tmux({"set-option", "-t", SessionName, "history-limit", "10000"});
}

TmuxSession::~TmuxSession() {
    runCommand({"tmux", "-L", socket_, "kill-server"}, environment_, 30, false);
}

std::string TmuxSession::tmux(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv, environment_, 30).output;
}

void TmuxSession::typeLine(std::string_view text) {
    // Without -l, a text such as "Enter" would be pressed as the key of that name.
    if (!text.empty()) tmux({"send-keys", "-t", SessionName, "-l", std::string(text)});
    tmux({"send-keys", "-t", SessionName, "Enter"});
}

std::vector<std::string> TmuxSession::transcript() {
    // -J joins rows that the terminal wrapped, so each written line is one row.
    const std::string captured =
        tmux({"capture-pane", "-p", "-J", "-S", "-", "-E", "-", "-t", SessionName});
    std::vector<std::string> rows;
    std::stringstream lines(captured);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(trimRight(line));
    return rows;
}

int TmuxSession::historyRows() {
    const std::string size = tmux({"display-message", "-p", "-t", SessionName, "#{history_size}"});
    return std::atoi(size.c_str());
}

bool TmuxSession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the deadline is looked at, so even a zero timeout gives one try, and a
        // session that never started fails without waiting.
        if (done()) return true;
        if (!started_ || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(200ms);
    }
}

int TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
    int status = -1;
    waitUntil(
        [&] {
            for (const auto& row : transcript()) {
                // The marker counts only at the start of a row: "EXIT=3" gives 3. If it never
                // shows there, the result stays -1.
                if (row.rfind(ExitMarker, 0) == 0) {
                    status = std::atoi(row.c_str() + ExitMarker.size());
                    return true;
                }
            }
            return false;
        },
        timeout);
    return status;
}

}  // namespace qvaro::e2e
