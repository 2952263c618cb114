#include "dialogue/answer.h"

#include <algorithm>
#include <cstring>

#include "core/text/utf8.h"

namespace qvaro {

namespace {

// Big enough that a long paste arrives in few reads; a read never waits for a
// full chunk, so a typed line is taken as soon as it is there.
constexpr std::size_t ChunkSize = 64 * 1024;
// The first read of every answer: one typical answer line and then some.
constexpr std::size_t FirstReadSize = 256;

}  // namespace

std::size_t StringSource::read(std::span<char> buffer) {
    ++reads_;
    std::size_t count = std::min(buffer.size(), text_.size() - position_);
    if (chunk_ > 0) count = std::min(count, chunk_);
    std::memcpy(buffer.data(), text_.data() + position_, count);
    position_ += count;
    bytesRead_ += count;
    return count;
}

bool StringSource::giveBack(std::size_t count) {
    if (!rewindable_ || count > position_) return false;
    position_ -= count;
    return true;
}

bool AnswerReader::fill(std::size_t count) {
    while (end_ - begin_ < count) {
        if (ended_) return false;
        if (buffer_.empty()) buffer_.resize(ChunkSize);
        if (begin_ > 0) {
            // Keep the few unread bytes of a split character at the front.
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        readSize_ = std::clamp(readSize_ * 2, FirstReadSize, ChunkSize);
        const std::size_t room = std::min(buffer_.size() - end_, readSize_);
        const std::size_t got = source_.read(std::span<char>(buffer_.data() + end_, room));
        if (got == 0) {
            ended_ = true;
            return false;
        }
        end_ += got;
    }
    return true;
}

void AnswerReader::giveBackUnused() {
    // The unused bytes are the last ones handed out: the reader uses the input
    // in order, up to and including the answer's line feed.
    if (end_ > begin_ && source_.giveBack(end_ - begin_)) end_ = begin_;
    readSize_ = 0;
}

std::size_t AnswerReader::nextCharacter(char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(buffer_[begin_]);
    const std::size_t length = utf8SequenceLength(lead);
    // Ask for more input only while the bytes so far can still be a valid
    // sequence, so a stray lead byte before a line feed never waits for the
    // next line.
    for (std::size_t i = 1; i < length; ++i) {
        if (end_ - begin_ <= i && !fill(i + 1)) break;
        if (!utf8ContinuationFits(lead, i, static_cast<unsigned char>(buffer_[begin_ + i]))) break;
    }
    return decodeUtf8(std::string_view(buffer_.data() + begin_, end_ - begin_), codePoint);
}

void AnswerReader::skipLine() {
    while (fill(1)) {
        const char* start = buffer_.data() + begin_;
        const void* lineFeed = std::memchr(start, '\n', end_ - begin_);
        if (lineFeed != nullptr) {
            begin_ += static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1;
            return;
        }
        begin_ = end_;
    }
}

std::string AnswerReader::readAnswer() {
    std::string word = readWord();
    giveBackUnused();
    return word;
}

std::string AnswerReader::readWord() {
    std::string word;
    char32_t codePoint = 0;

    // Blanks before the word; a line or an input that ends first gives no word.
    while (true) {
        if (!fill(1)) return word;
        const std::size_t length = nextCharacter(codePoint);
        if (codePoint == '\n') {
            begin_ += length;
            return word;
        }
        if (!isAnswerBlank(codePoint)) break;
        begin_ += length;
    }

    // The word, up to a blank, the line feed or the end of the input.
    while (fill(1)) {
        const auto byte = static_cast<unsigned char>(buffer_[begin_]);
        if (byte >= 0x80) {
            const std::size_t length = nextCharacter(codePoint);
            if (isAnswerBlank(codePoint)) {
                begin_ += length;
                skipLine();
                return word;
            }
            word.append(buffer_.data() + begin_, length);
            begin_ += length;
            continue;
        }
        if (byte == '\n') {
            ++begin_;
            return word;
        }
        if (isAnswerBlank(byte)) {
            ++begin_;
            skipLine();
            return word;
        }
        word.push_back(static_cast<char>(byte));
        ++begin_;
    }
    return word;
}

}  // namespace qvaro
