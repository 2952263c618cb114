/*
 * Builds the playground page from a few short sources and inspects the resulting text, without a
 * browser. The checks follow what a browser would do with the page: which script its policy
 * admits, in what order the parts run, and where an element ends. Sources that go in as raw text
 * are refused if they could close their element, while examples are escaped as JSON data. A
 * refusal comes back as an empty result, so each test checks the result before reading the page.
 */
#include "web/playground_page.h"

#include <gtest/gtest.h>

#include <string>

#include "core/record/replay_page_sources.h"
#include "core/record/sha256.h"

namespace qvaro {
namespace {

// Searching for "<script" without the closing bracket also finds tags with attributes, but not
// "</script", which has a slash in between.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The carriage return in the module is deliberate: the first test expects it to be gone from the
// page. No examples are given, which yields the empty list [].
const PlaygroundSources Plain{"var createQvaroCore = () => 1;\r\n",
                              "<section id=\"pg-lesson\"></section>", ".lesson { color: red; }",
                              "window.qvaroPlaygroundRan = 1;"};

TEST(PlaygroundPage, HoldsOneScriptAllowedByItsDigestAndTheModuleCompiled) {
    const auto made = renderPlaygroundPage(Plain);
    ASSERT_TRUE(made);
    const std::string& page = *made;
    EXPECT_EQ(page.find("<!--qvaro:"), std::string::npos);
    // HTML parsers turn CR LF into LF before a script is hashed. A carriage return left in the
    // page would make the browser's digest differ from the one in the policy, and the script would
    // not run.
    EXPECT_EQ(page.find('\r'), std::string::npos);
    // The data element, empty (the page tells its own stories), the examples' and
    // the one script.
    EXPECT_EQ(count(page, "<script"), 3u);
    EXPECT_NE(page.find("<script type=\"application/json\" id=\"pg-examples\">[]</script>"),
              std::string::npos);
    EXPECT_NE(page.find("id=\"qv-data\"></script>"), std::string::npos);

    const std::string open = "<script>";
    // Only the executable script has a tag without attributes, so this search passes over the two
    // data elements.
    const std::size_t begin = page.rfind(open);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = page.find("</script>", begin);
    // Takes exactly the text between the tags, line breaks included, since the digest covers every
    // byte of it.
    const std::string script = page.substr(begin + open.size(), end - begin - open.size());
    const auto digest = sha256(script);
    EXPECT_NE(page.find("script-src 'sha256-" + base64(digest.data(), digest.size()) +
                        "' 'wasm-unsafe-eval';"),
              std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);

    // The module first, with no fetch in its scope, then the replay, then the
    // playground, which uses both.
    EXPECT_EQ(script.rfind("const createQvaroCore = (function (fetch) {\n", 0), 0u);
    const std::size_t module = script.find("var createQvaroCore = () => 1;\n");
    const std::size_t replay = script.find(std::string(replayPageScriptSource()).substr(0, 200));
    const std::size_t own = script.find("window.qvaroPlaygroundRan = 1;");
    EXPECT_NE(module, std::string::npos);
    // A failed find gives npos, the largest value. So replay < own also proves that the replay was
    // found, and own is checked by itself.
    EXPECT_LT(module, replay);
    EXPECT_LT(replay, own);
    EXPECT_NE(own, std::string::npos);

    // The editor stands first in the body, before the replay's part; both styles are in.
    EXPECT_NE(
        page.find("<body>\n<section id=\"pg-lesson\"></section><script type=\"application/json\" "
                  "id=\"pg-examples\">[]</script>\n<div id=\"qv-app\">"),
        std::string::npos);
    EXPECT_NE(page.find(".lesson { color: red; }\n</style>"), std::string::npos);
    EXPECT_NE(page.find("<title>Q-VARO playground</title>"), std::string::npos);
}

TEST(PlaygroundPage, ExamplesAreDataThatEndsNoElement) {
    PlaygroundSources sources = Plain;
    sources.examples = {{"first", "seed 7\r\n0 text A\n"},
                        {"hostile", "0 text </script><script>x()</script>\n0 text <!--&\"\\\t\n"}};
    const auto made = renderPlaygroundPage(sources);
    ASSERT_TRUE(made);
    const std::string& page = *made;
    // The same three elements as in a page without examples, although one example contains script
    // tags of its own.
    EXPECT_EQ(count(page, "<script"), 3u);
    EXPECT_EQ(count(page, "</script"), 3u);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_NE(page.find("id=\"pg-examples\">[\n{\"name\":\"first\",\"text\":\"seed 7\\u000a0 text "
                        "A\\u000a\"},\n{\"name\":\"hostile\",\"text\":\"0 text "
                        "\\u003c/script\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\\u000a0 "
                        "text \\u003c!--\\u0026\\\"\\\\\\u0009\\u000a\"}]</script>"),
              std::string::npos)
        << page.substr(page.find("pg-examples"), 400);
}

TEST(PlaygroundPage, RefusesASourceThatWouldEndItsElementEarly) {
    const struct {
        const char* what;
        PlaygroundSources sources;
    } cases[] = {
        {"module ends the script", {"x = '</script>';", "", "", ""}},
        {"script ends it in capitals", {"", "", "", "x = '</SCRIPT >';"}},
        {"script opens a comment", {"", "", "", "x = '<!--';"}},
        {"style ends the style", {"", "", "a { b: c } </style><script>", ""}},
    };
    // Inside script and style elements HTML knows no escapes, and a closing tag counts in any
    // letter case and with a blank before the bracket. Such sources can therefore only be refused,
    // not rewritten.
    for (const auto& c : cases) EXPECT_FALSE(renderPlaygroundPage(c.sources)) << c.what;
    // Words like those in the editor's markup are the editor's own business.
    EXPECT_TRUE(renderPlaygroundPage({"", "<p>&lt;/script&gt;</p>", "", ""}));
}

}  // namespace
}  // namespace qvaro
