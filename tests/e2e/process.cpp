/*
 * Starts helper programs straight from argument and environment lists and turns their end into an
 * exit status. environmentWith prepares the list that both runners take. runCommand forks by hand
 * because it needs a pipe, a process group and one deadline over reading and waiting; runWithFiles
 * spawns onto named files and waits without a limit. Both keep their own string copies alive while
 * the pointer arrays built from them are in use.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace qvaro::e2e {

namespace {

std::string nameOf(const std::string& assignment) {
    return assignment.substr(0, assignment.find('='));
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged. The closing
// null is where the exec functions stop reading.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string assignment(*entry);
        const std::string name = nameOf(assignment);
        bool keep = true;
        for (const auto& r : removed) keep = keep && r != name;
        // An overridden variable loses its inherited entry here, and the new one is appended
        // below. With A=1 and B=2 inherited, override A=3 and B removed, the result is A=3 alone.
        // `removed` does not touch the overrides themselves.
        for (const auto& o : overrides) keep = keep && nameOf(o) != name;
        if (keep) result.push_back(assignment);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, int timeoutSeconds,
                         bool captureOutput) {
    CommandResult result;
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);

    int out[2];
    // O_CLOEXEC closes both original ends at the exec; only a copy made by dup2 survives it.
    // Without capture the first read therefore meets the end of output.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    if (pid == 0) {
        // The child becomes leader of a group numbered by its own pid, which the kill of -pid
        // below relies on. execvpe searches the PATH of this process, not the one in
        // `environment`; a failed exec shows up as status 127.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(captureOutput ? out[1] : null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::setpgid(0, 0);
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool reading = true;  // until the program's end of output
    while (reading) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal only restarts the round, with the time left computed anew.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            reading = false;
        } else {
            result.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(out[0]);
    int status = 0;
    bool exited = false;
    // waitpid has no time limit of its own, so the exit is polled every 20 ms up to the same
    // deadline.
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exited = true;
        } else {
            ::usleep(20000);
        }
    }
    if (!exited) {
        ::kill(-pid, SIGKILL);  // timed out: end the whole group
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
    // A program ended by a signal keeps the initial -1.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

int runWithFiles(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& input, const std::string& output, const std::string& error,
                 bool appendOutput) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                     O_WRONLY | O_CREAT | (appendOutput ? O_APPEND : O_TRUNC),
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = -1;
    int result = -1;
    // posix_spawn takes argv[0] as a path and does not search PATH, unlike runCommand.
    if (posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) result = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

bool programInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are passed over rather than taken as the current directory.
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace qvaro::e2e
