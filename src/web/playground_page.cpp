#include "web/playground_page.h"

#include <algorithm>
#include <cctype>

#include "core/record/replay_page.h"
#include "core/record/replay_page_sources.h"
#include "core/record/sha256.h"

namespace qvaro {
namespace {

// The HTML parser turns CR LF into LF inside a script; the digest must be taken
// over what the browser will see, so no CR goes into the page.
std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

bool holds(std::string_view text, std::string_view part) {
    const auto found =
        std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return found != text.end();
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
    return fillPageSlots(withoutCarriageReturns(replayPageHtmlSource()),
                         {{"title", "Q-VARO playground"},
                          {"script-hash", scriptSources},
                          {"style", style},
                          {"lesson", withoutCarriageReturns(sources.editor)},
                          {"script", script}});
}

}  // namespace qvaro
