// Writes the playground page at build time from the module built for the web and
// the playground's own sources (src/web/playground):
//
//   make_playground_page OUTPUT MODULE.js EDITOR.html STYLE.css SCRIPT.js [SCRIPT.js...]
//                        [LESSON.txt...]
//
// The scripts run as one, in the order given. Each lesson is offered on the page by its file's name
// without ".txt". Status 1 with a line on standard error when a file cannot be read or written, or
// a source cannot stand inline in the page.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "web/playground_page.h"

namespace {

std::optional<std::string> readWhole(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fputs(
            "usage: make_playground_page OUTPUT MODULE.js EDITOR.html STYLE.css SCRIPT.js "
            "[SCRIPT.js...] [LESSON.txt...]\n",
            stderr);
        return 1;
    }
    std::optional<std::string> read[4];
    for (int k = 0; k < 4; ++k) {
        read[k] = readWhole(argv[k + 2]);
        if (!read[k]) {
            std::fprintf(stderr, "make_playground_page: cannot read %s\n", argv[k + 2]);
            return 1;
        }
    }
    qvaro::PlaygroundSources sources{*read[0], *read[1], *read[2], *read[3]};
    std::string script = *read[3];
    for (int k = 6; k < argc; ++k) {
        const std::optional<std::string> file = readWhole(argv[k]);
        if (!file) {
            std::fprintf(stderr, "make_playground_page: cannot read %s\n", argv[k]);
            return 1;
        }
        const std::filesystem::path path(argv[k]);
        if (path.extension() == ".js") {
            script.append("\n").append(*file);
        } else {
            sources.examples.push_back({path.stem().string(), *file});
        }
    }
    sources.script = script;
    const std::optional<std::string> page = qvaro::renderPlaygroundPage(sources);
    if (!page) {
        std::fputs("make_playground_page: a script holds </script or <!--, or the style </style\n",
                   stderr);
        return 1;
    }
    // Written beside the target and renamed over it, so that no half page is left.
    const std::string target = argv[1];
    const std::string temporary = target + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(page->data(), static_cast<std::streamsize>(page->size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_playground_page: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, target, failed);
    if (failed) {
        std::fprintf(stderr, "make_playground_page: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
