// Standard input on POSIX systems: the bytes of file descriptor 0 as they arrive.

#include <unistd.h>

#include <cerrno>

#include "dialogue/answer.h"

namespace qvaro {

namespace {

class PosixStandardInput final : public ByteSource {
public:
    std::size_t read(std::span<char> buffer) override {
        while (true) {
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            // The end of the input and a failed read both end the answers.
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
    }
};

}  // namespace

ByteSource& standardInput() {
    static PosixStandardInput input;
    return input;
}

}  // namespace qvaro
