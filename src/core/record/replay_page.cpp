/*
 * Builds the replay page as one HTML string by pouring rendered pieces into the slots of an
 * embedded frame. renderReplayPage and renderComparePage collect the title, pictures and JSON in a
 * PageParts; pageOf adds the style, the script and the script's digest, and fillPageSlots joins
 * everything. For each run one layout feeds the diagram, the legend and the JSON, so that the data
 * describes the picture it is shown with. Nothing is kept between calls.
 */
#include "core/record/replay_page.h"

#include "core/record/replay_diagram.h"
#include "core/record/replay_json.h"
#include "core/record/replay_page_sources.h"
#include "core/record/sha256.h"

namespace qvaro {
namespace {

constexpr std::string_view SlotOpen = "<!--qvaro:";
constexpr std::string_view SlotClose = "-->";

// What differs between one page and another.
struct PageParts {
    // renderReplayPage fills these by position, and all are strings, so a changed order of fields
    // would compile and still put text into the wrong slots.
    std::string title;
    std::string diagram;
    std::string legend;
    std::string data;
    std::string pictures;  // further orders' pictures, in templates
};

// The digest is taken over the very string that goes into the script slot, after its CRs are gone.
// Hashing the raw source, or changing the script after this point, would give a digest the browser
// does not compute, and it would refuse to run the script.
std::string pageOf(const PageParts& parts) {
    const std::string script = withoutCarriageReturns(replayPageScriptSource());
    const auto digest = sha256(script);
    const std::string scriptHash = "sha256-" + base64(digest.data(), digest.size());
    // The slots hold only views. The temporary strings made here for the frame and the style live
    // until the end of this full expression, which is long enough because fillPageSlots returns a
    // string of its own.
    return fillPageSlots(withoutCarriageReturns(replayPageHtmlSource()),
                         {{"title", parts.title},
                          {"script-hash", scriptHash},
                          {"style", withoutCarriageReturns(replayPageStyleSource())},
                          {"diagram", parts.diagram},
                          {"legend", parts.legend},
                          {"data", parts.data},
                          {"script", script},
                          {"pictures", parts.pictures}});
}

// "Q-VARO replay: 2 messages, 3 users"
std::string scenarioTitle(const RunRecord& record) {
    const std::size_t messages = record.info.messages.size();
    return "Q-VARO replay: " + std::to_string(messages) +
           (messages == 1 ? " message, " : " messages, ") + std::to_string(record.info.users) +
           (record.info.users == 1 ? " user" : " users");
}

// The scenario's title, naming the order in force, the sequencer too.
std::string pageTitle(const RunRecord& record) {
    return scenarioTitle(record).append(", order ").append(orderNameText(record.info.order));
}

}  // namespace

std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// Copies the text before each slot, then the slot's value, and cuts the frame behind the slot. In
// "a<!--qvaro:title-->b" the slot opens at 1 and closes at 16, so the name is the 16 - 1 - 10 = 5
// characters from 11, and the cut of 16 + 3 = 19 leaves "b". Since only the frame is searched, a
// value that contains slot text is left alone.
std::string fillPageSlots(std::string_view frame, std::initializer_list<PageSlot> slots) {
    std::string out;
    out.reserve(frame.size());
    while (!frame.empty()) {
        const std::size_t open = frame.find(SlotOpen);
        const std::size_t close =
            open == std::string_view::npos ? open : frame.find(SlotClose, open + SlotOpen.size());
        // Reached when no slot is left, and also when one opens without closing: the rest is then
        // copied unchanged, marker included.
        if (close == std::string_view::npos) {
            out += frame;
            break;
        }
        out += frame.substr(0, open);
        const std::string_view name =
            frame.substr(open + SlotOpen.size(), close - open - SlotOpen.size());
        // The first slot of that name wins. If none matches, nothing is added, yet the marker is
        // still cut from the frame below.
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
    return pageOf({pageTitle(record), renderPageDiagram(record, layout),
                   renderPageLegend(record, layout), replayRecordJson(record, layout), ""});
}

std::string renderComparePage(const std::vector<ComparedRun>& runs) {
    // runs.front() below needs at least one run, so an empty list gives the page of an empty
    // record instead.
    if (runs.empty()) return renderReplayPage(RunRecord{});
    PageParts parts;
    parts.title = scenarioTitle(runs.front().record) + ", orders";
    parts.data = "{\"orders\":[";
    // One time axis for every order, so that a switch leaves the cursor where it stands.
    std::vector<const RunRecord*> records;
    // The pointers lead into runs, which must not change while they are in use.
    for (const ComparedRun& run : runs) records.push_back(&run.record);
    const DiagramOptions look =
        sharedTimeScale(records, pageDiagramOptions(runs.front().record), true);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const RunRecord& record = runs[k].record;
        const DiagramLayout layout = layoutDiagram(record, look);
        // Continues the title begun above: two runs give "..., orders A, B", with a blank before
        // the first name and a comma before the next.
        parts.title.append(k > 0 ? ", " : " ").append(orderNameText(record.info.order));
        parts.data += k > 0 ? ",\n" : "\n";
        parts.data += replayRecordJson(record, layout);
        // The first order's pictures stand in the page, shown without a script.
        if (k == 0) {
            parts.diagram = renderPageDiagram(record, layout);
            parts.legend = renderPageLegend(record, layout);
            continue;
        }
        // The number in the id is the run's place in the "orders" array, so the two must keep the
        // same order. The first run has no template; ids start at 1. A browser does not render a
        // template's content until a script takes it out.
        parts.pictures += "<template id=\"qv-pictures-" + std::to_string(k) + "\">";
        parts.pictures += renderPageDiagram(record, layout);
        parts.pictures += renderPageLegend(record, layout);
        parts.pictures += "</template>\n";
    }
    parts.data += "]}";
    return pageOf(parts);
}

}  // namespace qvaro
