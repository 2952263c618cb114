#pragma once
// Texts typed by the person made safe for the files written after a run: one line of
// valid UTF-8 that XML 1.0 can hold, and escaped for XML character data and attributes.

#include <string>
#include <string_view>

namespace qvaro {

// The text as valid UTF-8 on one line: every byte that begins no valid sequence, every
// control character (C0 including tab and line feed, DEL, C1), the line and paragraph
// separators U+2028 and U+2029 (line ends to a JavaScript reader) and the
// non-characters U+FFFE and U+FFFF become U+FFFD; everything else is kept as it is.
std::string cleanText(std::string_view text);

// cleanText, then & < > " ' written as character references: usable in XML text
// nodes and in attribute values alike.
std::string xmlText(std::string_view text);

// xmlText appended to `out`, without a temporary.
void appendXmlText(std::string& out, std::string_view text);

}  // namespace qvaro
