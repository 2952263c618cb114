#include "dialogue/answer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "fakes.h"

namespace qvaro {
namespace {

using namespace std::string_literals;

// Every answer of a whole input, read until the input is exhausted.
std::vector<std::string> answersOf(const std::string& input, std::size_t chunk,
                                   bool rewindable = false) {
    StringSource source(input, chunk, rewindable);
    AnswerReader reader(source);
    std::vector<std::string> answers;
    for (int guard = 0; !reader.exhausted() && guard < 1000; ++guard) {
        answers.push_back(reader.readAnswer());
    }
    return answers;
}

struct AnswerCase {
    const char* name;
    std::string input;
    std::vector<std::string> answers;  // the last one is the read that meets the end
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const AnswerCase& testCase, std::ostream* out) { *out << testCase.name; }

const AnswerCase AnswerCases[] = {
    {"UpperCaseKept", "END\n", {"END", ""}},
    {"BlanksAround", "  end  \n", {"end", ""}},
    {"FullStopIsPartOfWord", "end.\n", {"end.", ""}},
    {"LongerWord", "ending\n", {"ending", ""}},
    {"CapitalVideo", "VIDEO\n", {"VIDEO", ""}},
    {"CrLfLineEnds", "text\r\nhello\r\n\r\nend\r\n", {"text", "hello", "", "end", ""}},
    {"EmptyLines", "\n\nx\n", {"", "", "x", ""}},
    {"BlankOnlyLine", " \t \r\nx\n", {"", "x", ""}},
    {"RestOfLineDiscarded", "yes please\nnext\n", {"yes", "next", ""}},
    {"ManyFurtherWords", "text a b c\r\nhello\n", {"text", "hello", ""}},
    {"AsciiBlanks", "\t\v\f\r one\t\v\f\r two\nthree\n", {"one", "three", ""}},
    {"NoLineFeedAtEnd", "end", {"end"}},
    {"BlanksThenEnd", "   ", {""}},
    {"EmptyInput", "", {""}},
    {"InvalidBytesKept", "\xff\xfe\xc0\xaf\n", {"\xff\xfe\xc0\xaf", ""}},
    {"TruncatedBlankBeforeLineFeed", "a\xe2\x80\nb\n", {"a\xe2\x80", "b", ""}},
    {"TruncatedSequenceAtEnd", "a\xe3\x80", {"a\xe3\x80"}},
    {"LoneLeadByteAtEnd", "\xc2", {"\xc2"}},
    {"SurrogateBytesKept", "\xed\xa0\x80x\n", {"\xed\xa0\x80x", ""}},
    {"NulIsOrdinary", "a\0b \0\nc\0\n"s, {"a\0b"s, "c\0"s, ""}},
    {"MultiByteWordsKept", "日本語 x\nÉté\n", {"日本語", "Été", ""}},
    // Zero-width and other format characters are no blanks.
    {"ZeroWidthSpaceIsNoBlank", "a\u200Bb\n", {"a\u200Bb", ""}},
    {"MongolianSeparatorIsNoBlank", "a\u180Eb\n", {"a\u180Eb", ""}},
    // U+2028 and U+0085 separate words but do not end the line.
    {"LineSeparatorIsBlank", "a\u2028b\nc\n", {"a", "c", ""}},
    {"NextLineIsBlank", "\u0085a\u0085b\nc\n", {"a", "c", ""}},
};

class AnswerReading : public testing::TestWithParam<std::tuple<AnswerCase, std::size_t, bool>> {};

TEST_P(AnswerReading, GivesTheFirstWordOfEveryLine) {
    const auto& [testCase, chunk, rewindable] = GetParam();
    EXPECT_EQ(answersOf(testCase.input, chunk, rewindable), testCase.answers);
}

// Chunks of 1 to 3 bytes split every multi-byte character between two reads; a
// rewindable source (a file) is given back what follows each answer and reads it
// again for the next one.
INSTANTIATE_TEST_SUITE_P(Table, AnswerReading,
                         testing::Combine(testing::ValuesIn(AnswerCases),
                                          testing::Values(0u, 1u, 2u, 3u), testing::Bool()),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param).name) + "_chunk" +
                                    std::to_string(std::get<1>(testInfo.param)) +
                                    (std::get<2>(testInfo.param) ? "_rewindable" : "");
                         });

// What follows the first answer's line must be left in the input for whoever
// reads it next: given back to a file, never taken from a pipe (modelled by a
// source that returns one byte per read and takes nothing back).
struct LeftoverCase {
    const char* name;
    std::string firstLine;  // the answer's line, its line feed included
};

void PrintTo(const LeftoverCase& testCase, std::ostream* out) { *out << testCase.name; }

const LeftoverCase LeftoverCases[] = {
    {"Word", "yes\n"},
    {"FurtherWords", "yes please\n"},
    {"EmptyLine", "\n"},
    {"BlanksOnly", " \t\r\n"},
    {"CrLf", "n\r\n"},
    {"MultiByteBlanks", "\xe2\x80\x80yes\xe3\x80\x80more\r\n"},
    {"StrayLeadByteBeforeLineFeed", "ab\xe2\x80\n"},
    {"LongWord", std::string(200000, 'w') + "\n"},
    {"LongLineOfWords", "w " + std::string(200000, ' ') + "x\n"},
};

class LeftForTheNextReader
    : public testing::TestWithParam<std::tuple<LeftoverCase, std::size_t, bool>> {};

TEST_P(LeftForTheNextReader, NothingPastTheLineEndIsKept) {
    const auto& [testCase, chunk, rewindable] = GetParam();
    const std::string after = "next line\nand \xe2\x80\x80 more";
    StringSource source(testCase.firstLine + after, chunk, rewindable);
    AnswerReader reader(source);
    reader.readAnswer();
    EXPECT_EQ(source.rest(), after);
    EXPECT_EQ(reader.readAnswer(), "next");
    EXPECT_EQ(source.rest(), "and \xe2\x80\x80 more");
}

// Chunk 1 without giving back is the pipe; chunk 0 (no limit) and 7 with giving
// back are files.
INSTANTIATE_TEST_SUITE_P(Pipe, LeftForTheNextReader,
                         testing::Combine(testing::ValuesIn(LeftoverCases), testing::Values(1u),
                                          testing::Values(false)),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param).name);
                         });
INSTANTIATE_TEST_SUITE_P(File, LeftForTheNextReader,
                         testing::Combine(testing::ValuesIn(LeftoverCases), testing::Values(0u, 7u),
                                          testing::Values(true)),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param).name) + "_chunk" +
                                    std::to_string(std::get<1>(testInfo.param));
                         });

// Reading ahead and giving back must not turn into reading the input over and
// over: a long word is read once, and a short line costs one small read.
TEST(AnswerReading, ReadsAheadLittleFromAFile) {
    const std::string word(1 << 20, 'x');
    {
        StringSource source(word + "\n" + word + "\n", 0, true);
        AnswerReader reader(source);
        EXPECT_EQ(reader.readAnswer(), word);
        EXPECT_EQ(reader.readAnswer(), word);
        EXPECT_LT(source.bytesRead(), 2 * word.size() + 2 * 64 * 1024);
    }
    {
        std::string lines;
        for (int i = 0; i < 10000; ++i) lines += "text\n";
        StringSource source(lines + word + "\n", 0, true);
        AnswerReader reader(source);
        for (int i = 0; i < 10000; ++i) ASSERT_EQ(reader.readAnswer(), "text");
        EXPECT_LT(source.bytesRead(), 10000u * 256 + word.size() + 2 * 64 * 1024);
    }
}

TEST(AnswerReading, EveryListedBlankSeparatesWords) {
    const char32_t blanks[] = {0x09,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                               0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t blank : blanks) {
        EXPECT_TRUE(isAnswerBlank(blank)) << std::hex << static_cast<unsigned>(blank);
    }
    // Neighbours of the ranges, and the line feed, which ends the line instead.
    for (const char32_t other :
         {0x08,   0x0A,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F,   0xA1,   0x167F, 0x1FFF,
          0x200B, 0x2027, 0x202A, 0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFD}) {
        EXPECT_FALSE(isAnswerBlank(other)) << std::hex << static_cast<unsigned>(other);
    }
    // The multi-byte ones decoded from the input, each split across reads too.
    for (const std::string blank : {"\u00A0", "\u1680", "\u2000", "\u2005", "\u200A", "\u2029",
                                    "\u202F", "\u205F", "\u3000"}) {
        for (const std::size_t chunk : {0u, 1u}) {
            EXPECT_EQ(answersOf(blank + "a" + blank + "b\nc\n", chunk),
                      (std::vector<std::string>{"a", "c", ""}))
                << blank << " chunk " << chunk;
        }
    }
}

TEST(AnswerReading, ExhaustedOnlyOnceTheEndHasBeenMet) {
    StringSource source("word\nend");
    AnswerReader reader(source);
    EXPECT_FALSE(reader.exhausted());
    EXPECT_EQ(reader.readAnswer(), "word");
    EXPECT_FALSE(reader.exhausted());  // bytes are still waiting
    EXPECT_EQ(reader.readAnswer(), "end");
    EXPECT_TRUE(reader.exhausted());
    EXPECT_EQ(reader.readAnswer(), "");
    EXPECT_EQ(reader.readAnswer(), "");
    EXPECT_TRUE(reader.exhausted());
}

TEST(AnswerReading, NeverReadsPastTheLineThatHoldsTheAnswer) {
    // At a terminal a read for the next line would wait for the person, so an
    // answer must be complete without one, whatever stands on its line.
    for (const std::string line : {"yes\n", "yes please\n", "  \xe2\x80\x80yes\xe3\x80\x80more\r\n",
                                   "\n", "ab\xe2\x80\n", "\xc2\n"}) {
        ManualClock clock(0);
        TypingSource source(clock, {{0, line}, {0, "next\n"}});
        AnswerReader reader(source);
        reader.readAnswer();
        EXPECT_EQ(source.linesTaken(), 1u) << line;
        EXPECT_EQ(reader.readAnswer(), "next") << line;
    }
}

TEST(AnswerReading, OneMebibyteWord) {
    std::string word(1 << 20, 'x');
    for (std::size_t i = 0; i < word.size(); i += 4096) word[i] = '\xff';  // invalid bytes too
    StringSource source(word + " tail\n" + word + "\n");
    AnswerReader reader(source);
    EXPECT_EQ(reader.readAnswer(), word);
    EXPECT_EQ(reader.readAnswer(), word);
    EXPECT_EQ(reader.readAnswer(), "");
    EXPECT_TRUE(reader.exhausted());
}

struct LowerCaseCase {
    std::string word;
    std::string lower;
};

TEST(LowerCaseWord, MapsExactlyTheCharactersWhoseLowerCaseIsAscii) {
    const LowerCaseCase cases[] = {
        {"END", "end"},
        {"yEs", "yes"},
        {"Video", "video"},
        {"text", "text"},
        {"end.", "end."},
        {"\u212A", "k"},               // KELVIN SIGN
        {"\u0130MAGE", "image"},       // capital I with dot above: simple mapping to "i"
        {"V\u0131DEO", "v\u0131deo"},  // dotless i stays itself
        {"\uFF34\uFF25\uFF38\uFF34", "\uFF34\uFF25\uFF38\uFF34"},  // full-width letters
        {"YE\u017F", "ye\u017F"},                                  // long s is already lower case
        {"\u00C9T\u00C9", "\u00C9t\u00C9"},                        // no ASCII lower case: kept
        {"A\xff\xc4Z", "a\xff\xc4z"},                              // invalid bytes kept
        {"\xc4\x30", "\xc4\x30"},  // not U+0130: an invalid byte and a digit
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lowerCaseWord(c.word), c.lower) << c.word;
}

}  // namespace
}  // namespace qvaro
