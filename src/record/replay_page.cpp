/*
 * Assembles the replay page by filling named slots in an HTML frame with the title, style, script,
 * diagram, legend and data. The diagram and the data are made from one shared layout, so the
 * positions in both agree. The script is cleaned of CR before it is hashed, and that same string
 * goes into the page.
 */
#include "record/replay_page.h"

#include "record/replay_diagram.h"
#include "record/replay_json.h"
#include "record/replay_page_sources.h"
#include "record/sha256.h"

namespace qvaro {
namespace {

// A slot is an HTML comment such as <!--qvaro:title-->, and the name between the two marks must
// match exactly, blanks included.
constexpr std::string_view SlotOpen = "<!--qvaro:";
constexpr std::string_view SlotClose = "-->";

// The HTML parser turns CR LF into LF inside a script; the digest of the script
// must be taken over what the browser will see, so no CR goes into the page.
std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// One message, 3 users and the order "sequencer" give "Q-VARO replay: 1 message, 3 users"; another
// order is named at the end.
std::string pageTitle(const RunRecord& record) {
    const std::size_t messages = record.info.messages.size();
    return "Q-VARO replay: " + std::to_string(messages) +
           (messages == 1 ? " message, " : " messages, ") + std::to_string(record.info.users) +
           (record.info.users == 1 ? " user" : " users") +
           (record.info.order.empty() || record.info.order == "sequencer"
                ? ""
                : ", order " + record.info.order);
}

}  // namespace

// Goes through the frame once and appends values to the output only, so slot marks inside a value
// are not filled in turn. A slot with an unknown name vanishes, and the first entry of a repeated
// name wins.
std::string fillPageSlots(std::string_view frame, std::initializer_list<PageSlot> slots) {
    std::string out;
    out.reserve(frame.size());
    while (!frame.empty()) {
        const std::size_t open = frame.find(SlotOpen);
        // A missing opening mark also makes close npos, so the one test below covers both cases
        // and copies the rest unchanged.
        const std::size_t close =
            open == std::string_view::npos ? open : frame.find(SlotClose, open + SlotOpen.size());
        if (close == std::string_view::npos) {
            out += frame;
            break;
        }
        out += frame.substr(0, open);
        const std::string_view name =
            frame.substr(open + SlotOpen.size(), close - open - SlotOpen.size());
        for (const PageSlot& slot : slots) {
            if (slot.name == name) {
                out += slot.value;
                break;
            }
        }
        frame.remove_prefix(close + SlotClose.size());
    }
    return out;
}

std::string renderReplayPage(const RunRecord& record) {
    const DiagramLayout layout = pageDiagramLayout(record);
    const std::string script = withoutCarriageReturns(replayPageScriptSource());
    const auto digest = sha256(script);
    // This is the form of a script hash in a Content-Security-Policy. Changing the script after
    // this point would make the digest wrong.
    const std::string scriptHash = "sha256-" + base64(digest.data(), digest.size());
    return fillPageSlots(withoutCarriageReturns(replayPageHtmlSource()),
                         {{"title", pageTitle(record)},
                          {"script-hash", scriptHash},
                          {"style", withoutCarriageReturns(replayPageStyleSource())},
                          {"diagram", renderPageDiagram(record, layout)},
                          {"legend", renderPageLegend(record, layout)},
                          {"data", replayRecordJson(record, layout)},
                          {"script", script}});
}

}  // namespace qvaro
