// Standard input on Windows. A console delivers what the person types as UTF-16,
// read with ReadConsoleW and passed on as UTF-8, whatever the console's input
// code page; a pipe or a file delivers its bytes unchanged. Nothing past an
// answer's line end is kept from whoever reads the input next: a file is read
// ahead and what was not used is given back by moving the file pointer back, a
// pipe is read a byte at a time.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text/utf8.h"
#include "dialogue/answer.h"

namespace qvaro {

namespace {

constexpr wchar_t EndOfInputMark = 0x1A;  // Ctrl+Z typed at the start of a line

class WindowsStandardInput final : public ByteSource {
public:
    std::size_t read(std::span<char> buffer) override {
        if (pending_.empty() && !ended_) {
            const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
            DWORD mode = 0;
            if (input == nullptr || input == INVALID_HANDLE_VALUE) {
                ended_ = true;
            } else if (GetConsoleMode(input, &mode)) {
                readConsole(input);
            } else {
                seekable_ = GetFileType(input) == FILE_TYPE_DISK;
                readFile(input, seekable_ ? buffer.size() : 1);
            }
        }
        const std::size_t count = std::min(buffer.size(), pending_.size());
        std::memcpy(buffer.data(), pending_.data(), count);
        pending_.erase(0, count);
        return count;
    }

    bool giveBack(std::size_t count) override {
        if (!seekable_) return false;
        // Bytes read from the file but not yet handed out go back as well.
        LARGE_INTEGER distance;
        distance.QuadPart = -static_cast<LONGLONG>(count + pending_.size());
        if (!SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), distance, nullptr, FILE_CURRENT))
            return false;
        pending_.clear();
        return true;
    }

private:
    void readConsole(HANDLE input) {
        wchar_t units[4096];
        DWORD got = 0;
        if (!ReadConsoleW(input, units, static_cast<DWORD>(std::size(units)), &got, nullptr) ||
            got == 0 || units[0] == EndOfInputMark) {
            ended_ = true;
            return;
        }
        for (DWORD i = 0; i < got; ++i) {
            const char32_t unit = units[i];
            if (highSurrogate_ != 0) {
                const char32_t high = highSurrogate_;
                highSurrogate_ = 0;
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    appendUtf8(pending_, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    continue;
                }
                appendUtf8(pending_, 0xFFFD);
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                highSurrogate_ = unit;  // its partner may come with the next read
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                appendUtf8(pending_, 0xFFFD);
            } else {
                appendUtf8(pending_, unit);
            }
        }
    }

    void readFile(HANDLE input, std::size_t size) {
        pending_.resize(std::min<std::size_t>(size, 64 * 1024));
        DWORD got = 0;
        // A closed pipe reports an error; that is the end of the input too.
        if (!ReadFile(input, pending_.data(), static_cast<DWORD>(pending_.size()), &got, nullptr) ||
            got == 0) {
            pending_.clear();
            ended_ = true;
            return;
        }
        pending_.resize(got);
    }

    std::string pending_;
    char32_t highSurrogate_ = 0;
    bool ended_ = false;
    bool seekable_ = false;  // standard input is a file
};

}  // namespace

ByteSource& standardInput() {
    static WindowsStandardInput input;
    return input;
}

}  // namespace qvaro
