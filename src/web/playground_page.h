#pragma once
// The playground: one self-contained web page that tells the lesson typed into it
// with the core built for the web, and shows the story as the replay page does.
// It is the replay page's frame, style and script with the lesson's editor, its
// own style and script, and the module (one JavaScript file with the WebAssembly
// inside) added: no request, so it works from a file as from any web host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvaro {

// A lesson the page offers, by name ("overtaken-video").
struct PlaygroundExample {
    std::string name;
    std::string text;
};

struct PlaygroundSources {
    std::string_view module;  // the core for the web: qvaro_core.js
    std::string_view editor;  // the lesson's editor, HTML put at the start of the body
    std::string_view style;   // added after the replay page's style
    std::string_view script;  // runs after the module and the replay page's script
    // After the editor as JSON data, [{"name":..,"text":..},..], in
    // <script type="application/json" id="pg-examples">.
    std::vector<PlaygroundExample> examples = {};
};

// The whole page, or nullopt when a source cannot stand inline in it: a script
// holding "</script" or "<!--", or a style holding "</style", which would end
// the element early or change how the browser reads the rest. Its content
// security policy allows its one script by digest and, so that the module can be
// compiled, 'wasm-unsafe-eval'; nothing is loaded from anywhere.
std::optional<std::string> renderPlaygroundPage(const PlaygroundSources& sources);

}  // namespace qvaro
