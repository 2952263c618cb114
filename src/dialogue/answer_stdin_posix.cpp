// Standard input on POSIX systems: file descriptor 0, read so that nothing past
// an answer's line end is kept from whoever reads the input next.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "dialogue/answer.h"

namespace qvaro {

namespace {

enum class InputKind {
    Terminal,  // a read returns at most one line
    Seekable,  // a file: read ahead, seek back what was not used
    Stream,    // a pipe, a socket: a byte at a time, nothing can go back
};

InputKind inputKind() {
    if (::isatty(STDIN_FILENO) == 1) return InputKind::Terminal;
    if (::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0) return InputKind::Seekable;
    return InputKind::Stream;
}

class PosixStandardInput final : public ByteSource {
public:
    std::size_t read(std::span<char> buffer) override {
        const std::size_t size = kind_ == InputKind::Stream ? 1 : buffer.size();
        while (true) {
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), size);
            if (got < 0 && errno == EINTR) continue;
            // The end of the input and a failed read both end the answers.
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
    }

    bool giveBack(std::size_t count) override {
        if (kind_ != InputKind::Seekable) return false;
        return ::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR) >= 0;
    }

private:
    InputKind kind_ = inputKind();
};

}  // namespace

ByteSource& standardInput() {
    static PosixStandardInput input;
    return input;
}

}  // namespace qvaro
