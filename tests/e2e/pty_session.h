#pragma once
// The program on a pseudo-terminal of a given size; its output is interpreted
// by libvterm, which keeps the screen and collects the rows scrolled off it.

#include <sys/types.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "console_session.h"

namespace qvaro::e2e {

class PtySession final : public ConsoleSession {
public:
    // Starts `program` with the current environment plus `environment`
    // ("NAME=value"); TERM is xterm-256color, LANG C.UTF-8, and NO_COLOR,
    // QVARO_EAST_ASIAN, LC_ALL and LC_CTYPE are unset unless given.
    PtySession(const std::string& program, int rows, int columns,
               const std::vector<std::string>& environment = {});
    // The same with arguments: argv[0] is the program.
    PtySession(std::vector<std::string> argv, int rows, int columns,
               const std::vector<std::string>& environment = {});
    ~PtySession() override;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void typeLine(std::string_view text) override;
    std::vector<std::string> transcript() override;
    // The cursor, with rows counted in the transcript.
    CursorPosition cursor();
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    int waitForExit(std::chrono::milliseconds timeout) override;
    // Counted in the bytes the program wrote, so a text that the terminal
    // wrapped onto two rows still counts.
    int occurrences(std::string_view text) override;

    // Every byte the program wrote, as the terminal received it.
    const std::string& output() const { return output_; }
    // The rows that have scrolled off the top of the screen, oldest first.
    const std::vector<std::string>& scrollback() const { return scrollback_; }
    // The rows of the screen, top first.
    std::vector<std::string> screen() const;

private:
    // Reads what the program wrote within `wait` and feeds it to the terminal.
    void pump(std::chrono::milliseconds wait);
    static int pushLine(int columns, const VTermScreenCell* cells, void* self);
    static void reply(const char* bytes, std::size_t length, void* self);

    int rows_;
    int columns_;
    int master_ = -1;
    pid_t child_ = -1;
    bool endOfOutput_ = false;
    int exitStatus_ = -1;
    bool reaped_ = false;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    std::vector<std::string> scrollback_;
};

}  // namespace qvaro::e2e
