// Start-up facts on Windows: the version that ntdll reports, the console's
// virtual-terminal switch and its output code page.

#include <windows.h>

#include "console/platform.h"

namespace qvaro {

namespace {

// RtlGetNtVersionNumbers reports the true version, unaffected by the
// compatibility manifest; the SDK headers do not declare it.
using RtlGetNtVersionNumbersFunction = void(WINAPI*)(DWORD* major, DWORD* minor, DWORD* build);

constexpr DWORD VirtualTerminalProcessing = 0x0004;

bool switchOnVirtualTerminal(HANDLE console) {
    if (console == nullptr || console == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) == 0) return false;
    return SetConsoleMode(console, mode | VirtualTerminalProcessing) != 0;
}

}  // namespace

namespace {

// What the console's control handler may set: the one place the process keeps Ctrl+C.
volatile LONG interruptSeen = 0;

BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&interruptSeen, 1);
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    InterlockedExchange(&interruptSeen, 0);
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

InterruptWatch::~InterruptWatch() { SetConsoleCtrlHandler(noteInterrupt, FALSE); }

bool InterruptWatch::pressed() const {
    return InterlockedCompareExchange(&interruptSeen, 0, 0) != 0;
}

std::optional<OsVersion> osVersion() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return std::nullopt;
    const FARPROC found = GetProcAddress(ntdll, "RtlGetNtVersionNumbers");
    if (found == nullptr) return std::nullopt;
    // The usual way to give a looked-up entry point its real type.
    const auto getVersion =
        reinterpret_cast<RtlGetNtVersionNumbersFunction>(reinterpret_cast<void*>(found));
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    getVersion(&major, &minor, &build);
    return OsVersion{major, minor, build & 0xFFFFu};
}

bool enableAnsiConsole() {
    // The console device itself, whatever standard output is redirected to. The
    // handle stays open for the life of the process.
    const HANDLE device =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (switchOnVirtualTerminal(device)) return true;
    return switchOnVirtualTerminal(GetStdHandle(STD_OUTPUT_HANDLE));
}

unsigned consoleOutputCodePage() { return GetConsoleOutputCP(); }

void ignoreBrokenPipe() {}  // a write to a closed pipe fails with an error here anyway

std::string readProcVersion() { return {}; }

}  // namespace qvaro
