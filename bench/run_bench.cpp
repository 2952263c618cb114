// The whole program on a 120x50 pseudo-terminal: a prepared scenario played
// with --yes --speed 1000 --seed 1, its output drained and counted. Reports the
// wall time, the program's own CPU time and the bytes it wrote per event (one
// event is one line on the board), and, for a large run, its peak memory and
// the most threads it had at once.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ScreenRows = 50;
constexpr int ScreenColumns = 120;
// A run that takes longer than this is stopped and reported as failed.
constexpr auto RunTimeLimit = std::chrono::minutes(10);

// A folder of its own for the scenario and trace files, removed at exit.
const fs::path& workFolder() {
    static const struct Folder {
        fs::path path;
        Folder() {
            std::string name = (fs::temp_directory_path() / "qvaro-run-bench-XXXXXX").string();
            if (::mkdtemp(name.data()) != nullptr) path = name;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

// A scenario of `count` messages, all sent at once; `mixed` cycles through the
// three types, otherwise every message is a text.
fs::path writeScenario(int count, bool mixed) {
    static constexpr std::array<const char*, 3> Types{"text", "image", "video"};
    const fs::path file =
        workFolder() / ((mixed ? "mixed-" : "text-") + std::to_string(count) + ".txt");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= count; ++i) {
        out << "0 " << (mixed ? Types[static_cast<std::size_t>(i % 3)] : "text") << " w" << i
            << '\n';
    }
    return file;
}

// Events of a run: the entries of its trace, one per board line ("HOST {clock}"
// followed by the event's text).
long countTraceEvents(const fs::path& trace) {
    std::ifstream in(trace, std::ios::binary);
    std::string line;
    long events = 0;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos && blank > 0 && line.size() > blank + 1 &&
            line[blank + 1] == '{' && line.back() == '}') {
            ++events;
        }
    }
    return events;
}

// Threads of a running process, from /proc; 0 when it cannot be read.
int threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    }
    return 0;
}

struct RunFigures {
    bool ok = false;
    double wallSeconds = 0;
    double userSeconds = 0;    // CPU time of the program itself
    double systemSeconds = 0;  // CPU time of the kernel for it, mostly terminal output
    double bytes = 0;          // written to the terminal
    double peakRssMiB = 0;
    int mostThreads = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The program to run: QVARO_BENCH_BINARY when set (to compare two builds),
// otherwise the one built with this benchmark.
const char* programPath() {
    const char* chosen = std::getenv("QVARO_BENCH_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : QVARO_BINARY;
}

// Runs the program with `args` on a fresh pseudo-terminal, reading everything it
// writes, until it exits; polls its thread count when `watchThreads` is set.
RunFigures runOnPseudoTerminal(const std::vector<std::string>& args, bool watchThreads) {
    RunFigures figures;
    winsize size{};
    size.ws_row = ScreenRows;
    size.ws_col = ScreenColumns;
    int master = -1;
    const auto started = Clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return figures;
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv;
        std::vector<std::string> owned{programPath()};
        owned.insert(owned.end(), args.begin(), args.end());
        for (auto& arg : owned) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(programPath(), argv.data());
        ::_exit(127);
    }

    std::array<char, 1 << 16> buffer{};
    auto lastSample = Clock::now() - std::chrono::seconds(1);
    while (true) {
        if (Clock::now() - started > RunTimeLimit) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (watchThreads && Clock::now() - lastSample > std::chrono::milliseconds(5)) {
            figures.mostThreads = std::max(figures.mostThreads, threadsOf(pid));
            lastSample = Clock::now();
        }
        pollfd ready{master, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 5);
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) continue;
        const ssize_t got = ::read(master, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EIO: the program has closed the terminal
        figures.bytes += static_cast<double>(got);
    }

    int status = 0;
    rusage usage{};
    const pid_t waited = ::wait4(pid, &status, 0, &usage);
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    ::close(master);
    figures.userSeconds = seconds(usage.ru_utime);
    figures.systemSeconds = seconds(usage.ru_stime);
    figures.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    figures.ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

// Runs a scenario of `count` messages and reports its figures as counters.
void runScenario(benchmark::State& state, int count, bool mixed) {
    const fs::path scenario = writeScenario(count, mixed);
    const fs::path trace = workFolder() / "run.log";
    const std::vector<std::string> args{"--scenario",  scenario.string(), "--yes", "--speed",
                                        "1000",        "--seed",          "1",     "--trace",
                                        trace.string()};
    RunFigures total;
    long events = 0;
    for (auto _ : state) {
        const RunFigures run = runOnPseudoTerminal(args, mixed);
        if (!run.ok) {
            state.SkipWithError("the program did not end with status 0");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        events = countTraceEvents(trace);
        total.wallSeconds += run.wallSeconds;
        total.userSeconds += run.userSeconds;
        total.systemSeconds += run.systemSeconds;
        total.bytes += run.bytes;
        total.peakRssMiB = std::max(total.peakRssMiB, run.peakRssMiB);
        total.mostThreads = std::max(total.mostThreads, run.mostThreads);
    }
    const auto runs = static_cast<double>(state.iterations());
    const double perEvent = runs * static_cast<double>(events > 0 ? events : 1);
    state.counters["events"] = static_cast<double>(events);
    state.counters["wall_s"] = total.wallSeconds / runs;
    state.counters["cpu_us_per_event"] = (total.userSeconds + total.systemSeconds) * 1e6 / perEvent;
    state.counters["user_us_per_event"] = total.userSeconds * 1e6 / perEvent;
    state.counters["sys_us_per_event"] = total.systemSeconds * 1e6 / perEvent;
    state.counters["bytes_per_event"] = total.bytes / perEvent;
    state.counters["screen_bytes"] = ScreenRows * ScreenColumns;
    state.counters["peak_rss_MiB"] = total.peakRssMiB;
    if (mixed) state.counters["threads_most"] = total.mostThreads;
}

void BM_RunTextMessages(benchmark::State& state) {
    runScenario(state, static_cast<int>(state.range(0)), false);
}

void BM_RunMixedMessages(benchmark::State& state) {
    runScenario(state, static_cast<int>(state.range(0)), true);
}

BENCHMARK(BM_RunTextMessages)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunMixedMessages)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
