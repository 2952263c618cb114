#pragma once
// Reading the person's answers: one word per line from standard input.
//
// Input is decoded as UTF-8 one character at a time. Blanks before the word are
// skipped, a line feed ends the line, and the answer is the first word. When the
// word is followed by more words on the same line, the rest of that line is
// discarded: a person who types "yes please" has answered one prompt, and
// "please" must not turn up as the answer to the next one. Bytes that are not
// valid UTF-8 stay in the word unchanged; NUL is an ordinary character.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qvaro {

// Where answer bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most buffer.size() bytes into the buffer and returns how many; 0 at
    // the end of the input and when reading fails.
    virtual std::size_t read(std::span<char> buffer) = 0;
};

// The process's standard input, read in chunks as it arrives.
ByteSource& standardInput();

// A fixed text as input; `chunk` limits how many bytes one read returns.
class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string text, std::size_t chunk = 0)
        : text_(std::move(text)), chunk_(chunk) {}
    std::size_t read(std::span<char> buffer) override;
    // How many reads were made, the final one at the end included.
    std::size_t reads() const { return reads_; }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t position_ = 0;
    std::size_t reads_ = 0;
};

class AnswerReader {
public:
    explicit AnswerReader(ByteSource& source) : source_(source) {}

    // The first word of the next line; empty for a line without a word and at the
    // end of the input. Reads no further than the line end that closes the answer.
    std::string readAnswer();

    // True once the input has ended and every byte before the end has been read:
    // no later answer can be anything but empty.
    bool exhausted() const { return ended_ && begin_ == end_; }

private:
    // Makes at least `count` unread bytes available if the input still holds
    // them; returns false when it does not.
    bool fill(std::size_t count);
    // Byte length of the character at the read position: a valid UTF-8 sequence,
    // or 1 for a byte that is not part of one. Sets `codePoint` (U+FFFD for an
    // invalid byte). Requires at least one unread byte.
    std::size_t nextCharacter(char32_t& codePoint);
    // Consumes the rest of the current line, its line feed included.
    void skipLine();

    ByteSource& source_;
    std::string buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// The blanks that separate words; the line feed is not one of them.
bool isAnswerBlank(char32_t codePoint);

// The word lower-cased character by character for comparison with the ASCII
// command words ("end", "text", "image", "video", "y", "yes"). See answer.cpp.
std::string lowerCaseWord(std::string_view word);

}  // namespace qvaro
