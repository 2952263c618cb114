# Writes OUTPUT, a C++ file that holds the bytes of the replay page's sources in
# PAGE_DIR as arrays, so that any content (quotes, backslashes, any UTF-8) is
# safe and no string literal grows past what compilers must accept.
# Run as: cmake -DOUTPUT=... -DPAGE_DIR=... -P embed_replay_page.cmake

function(embedded_array name path out_var)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # One more byte, so that an empty file still gives an array of legal size.
    set(${out_var} "constexpr unsigned char ${name}Bytes[] = {\n    ${bytes}0x00};
constexpr std::size_t ${name}Size = ${size};
" PARENT_SCOPE)
endfunction()

embedded_array(html "${PAGE_DIR}/replay.html" html_array)
embedded_array(style "${PAGE_DIR}/replay.css" style_array)
embedded_array(script "${PAGE_DIR}/replay.js" script_array)

set(content "// Generated from src/core/record/page by cmake/embed_replay_page.cmake; do not edit.
#include <cstddef>

#include \"core/record/replay_page_sources.h\"

namespace qvaro {
namespace {

${html_array}
${style_array}
${script_array}
std::string_view viewOf(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view replayPageHtmlSource() { return viewOf(htmlBytes, htmlSize); }
std::string_view replayPageStyleSource() { return viewOf(styleBytes, styleSize); }
std::string_view replayPageScriptSource() { return viewOf(scriptBytes, scriptSize); }

}  // namespace qvaro
")

# Rewrite only on change, so that an unchanged page does not rebuild the library.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
