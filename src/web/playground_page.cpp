#include "web/playground_page.h"

#include <algorithm>
#include <cctype>

#include "core/record/replay_page.h"
#include "core/record/replay_page_sources.h"
#include "core/record/sha256.h"

namespace qvaro {
namespace {

bool holds(std::string_view text, std::string_view part) {
    const auto found =
        std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return found != text.end();
}

// A JSON string that may stand inside a <script> element: '<', '>' and '&' are
// escapes, as are the control characters JSON needs escaped.
void appendScriptSafeJson(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string examplesData(const std::vector<PlaygroundExample>& examples) {
    std::string out = "<script type=\"application/json\" id=\"pg-examples\">[";
    for (std::size_t k = 0; k < examples.size(); ++k) {
        out += k > 0 ? ",\n{\"name\":" : "\n{\"name\":";
        appendScriptSafeJson(out, examples[k].name);
        out += ",\"text\":";
        appendScriptSafeJson(out, withoutCarriageReturns(examples[k].text));
        out += "}";
    }
    out += "]</script>\n";
    return out;
}

}  // namespace

std::optional<std::string> renderPlaygroundPage(const PlaygroundSources& sources) {
    // One script: the module defines createQvaroCore, the replay page's script
    // (finding no data of its own) hands over its replay, the playground's starts.
    // The module's binary is inside it as a data address, which in a browser it
    // would fetch; the page's policy forbids that, and no fetch is needed: with
    // none in its scope the module decodes the bytes itself.
    std::string script = "const createQvaroCore = (function (fetch) {\n";
    script += withoutCarriageReturns(sources.module);
    script += "\nreturn createQvaroCore;\n}());\n";
    script += withoutCarriageReturns(replayPageScriptSource());
    script += "\n";
    script += withoutCarriageReturns(sources.script);
    if (holds(script, "</script") || holds(script, "<!--")) return std::nullopt;
    std::string style = withoutCarriageReturns(replayPageStyleSource());
    style += "\n";
    style += withoutCarriageReturns(sources.style);
    if (holds(style, "</style")) return std::nullopt;

    const auto digest = sha256(script);
    // The frame quotes the slot ('<!--qvaro:script-hash-->'), so a second source
    // expression goes in between the quotes of both.
    const std::string scriptSources =
        "sha256-" + base64(digest.data(), digest.size()) + "' 'wasm-unsafe-eval";
    return fillPageSlots(
        withoutCarriageReturns(replayPageHtmlSource()),
        {{"title", "Q-VARO playground"},
         {"script-hash", scriptSources},
         {"style", style},
         {"lesson", withoutCarriageReturns(sources.editor) + examplesData(sources.examples)},
         {"script", script}});
}

}  // namespace qvaro
