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

#include "core/text/words.h"

namespace qvaro {

// Where answer bytes come from. No byte past an answer's line end may be kept
// from whoever reads the input after the program (`{ qvaro; cat; } < file`): a
// source either returns no more than was asked for where it cannot take bytes
// back (a pipe: one byte per read), or takes back what the reader did not use.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most buffer.size() bytes into the buffer and returns how many; 0 at
    // the end of the input and when reading fails.
    virtual std::size_t read(std::span<char> buffer) = 0;
    // The last `count` bytes handed out were not used: a source that can put them
    // back into the input (a file, by seeking back) does so and returns true; the
    // reader then forgets them. Otherwise false, and the reader keeps them.
    virtual bool giveBack(std::size_t count) {
        (void)count;
        return false;
    }
};

// The process's standard input: a terminal is read a line at a time as it
// arrives, a file in chunks with what was not used given back, anything else
// (a pipe) a byte at a time.
ByteSource& standardInput();

// A fixed text as input; `chunk` limits how many bytes one read returns. A
// rewindable source takes bytes back the way a file does.
class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string text, std::size_t chunk = 0, bool rewindable = false)
        : text_(std::move(text)), chunk_(chunk), rewindable_(rewindable) {}
    std::size_t read(std::span<char> buffer) override;
    bool giveBack(std::size_t count) override;
    // How many reads were made, the final one at the end included.
    std::size_t reads() const { return reads_; }
    // How many bytes were read in all, given-back ones counted again when read again.
    std::size_t bytesRead() const { return bytesRead_; }
    // What is left for the next reader of the input.
    std::string_view rest() const { return std::string_view(text_).substr(position_); }

private:
    std::string text_;
    std::size_t chunk_;
    bool rewindable_;
    std::size_t position_ = 0;
    std::size_t reads_ = 0;
    std::size_t bytesRead_ = 0;
};

class AnswerReader {
public:
    explicit AnswerReader(ByteSource& source) : source_(source) {}

    // The first word of the next line; empty for a line without a word and at the
    // end of the input. Reads no further than the line end that closes the answer,
    // and gives the source back what it read beyond it.
    std::string readAnswer();

    // True once the input has ended and every byte before the end has been read:
    // no later answer can be anything but empty.
    bool exhausted() const { return ended_ && begin_ == end_; }

private:
    std::string readWord();
    // Offers the unused bytes back to the source.
    void giveBackUnused();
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
    // How much the next read asks for: small at the start of every answer, so a
    // short line does not take a whole chunk that must then be given back, and
    // doubled with every further read of the same answer up to a full chunk.
    std::size_t readSize_ = 0;
    bool ended_ = false;
};

}  // namespace qvaro
