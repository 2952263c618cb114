/*
 * Checks how text is made fit for XML: cleanText replaces what XML output should not hold, and
 * xmlText and appendXmlText also escape markup. Input is given as raw bytes, so broken UTF-8 can
 * be tried too.
 */
#include "core/record/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qvaro {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct CleanCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(CleanText, KeepsValidTextAndReplacesWhatXmlCannotHold) {
    // Broken UTF-8 is replaced byte by byte: the surrogate's three bytes give three marks. A
    // well-formed but refused character gives one, as FFFE does. The NUL case passes its length,
    // since the literal alone would end at "a".
    const CleanCase cases[] = {
        {"ascii", "cat dog", "cat dog"},
        {"markup stays for the escaper", "<script>&amp;]]>", "<script>&amp;]]>"},
        {"two- to four-byte sequences", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"SGR sequence", "\x1b[31mred", R + "[31mred"},
        {"NUL in the middle", std::string("a\0b", 3), "a" + R + "b"},
        {"tab, line feed, carriage return", "a\tb\nc\rd", "a" + R + "b" + R + "c" + R + "d"},
        {"DEL and a C1 control",
         "a\x7F"
         "b\xC2\x85",
         "a" + R + "b" + R},
        {"lone continuation and bad lead", "\x80x\xFFy\xC0\xAF", R + "x" + R + "y" + R + R},
        {"truncated sequence at the end", "ok\xE6\x97", "ok" + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"non-characters FFFE and FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a" + R + "b" + R},
        {"a literal U+FFFD stays", R, R},
    };
    for (const CleanCase& c : cases) EXPECT_EQ(cleanText(c.in), c.out) << c.name;
}

TEST(XmlText, EscapesMarkupAfterCleaning) {
    EXPECT_EQ(xmlText("<script>alert('x') & \"y\"</script>"),
              "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
    // Text that already looks escaped is escaped again, so the reader sees exactly what was typed.
    EXPECT_EQ(xmlText("&amp;"), "&amp;amp;");
    EXPECT_EQ(xmlText("]]>"), "]]&gt;");
    EXPECT_EQ(xmlText("\x1b[31m<b>"), R + "[31m&lt;b&gt;");
    std::string out = "x";
    // Appends behind the "x" already there instead of replacing it.
    appendXmlText(out, "\xC3\xA9<");
    EXPECT_EQ(out, "x\xC3\xA9&lt;");
}

}  // namespace
}  // namespace qvaro
