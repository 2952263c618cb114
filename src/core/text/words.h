#pragma once
// The words people type, in answers and in lesson files alike: the blanks that
// separate them and their case for comparison with the program's own words.

#include <string>
#include <string_view>

namespace qvaro {

// The blanks that separate words; the line feed is not one of them.
bool isAnswerBlank(char32_t codePoint);

// The word lower-cased character by character for comparison with the ASCII
// command words ("end", "text", "image", "video", "y", "yes"). See answer.cpp.
std::string lowerCaseWord(std::string_view word);

}  // namespace qvaro
