#pragma once
// The replay page's own sources, src/core/record/page/replay.{html,css,js}, embedded
// in the program at build time (cmake/embed_replay_page.cmake writes their bytes).

#include <string_view>

namespace qvaro {

std::string_view replayPageHtmlSource();    // the frame, with <!--qvaro:...--> slots
std::string_view replayPageStyleSource();   // goes into the page's <style>
std::string_view replayPageScriptSource();  // goes into the page's <script>

}  // namespace qvaro
