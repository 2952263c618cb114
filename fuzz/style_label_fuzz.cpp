// TextStyle::render and LabelPrinter::render on any text, with colour on and
// off. The first byte picks the style (or label preset), the next bytes its codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/label.h"
#include "console/style.h"
#include "fuzz_check.h"

namespace {

bool holdsSgr(std::string_view text) { return qvaro::stripSgr(text) != text; }

// With colour off a non-empty style leaves no SGR sequence at all, even where
// removing one joins its neighbours into another; otherwise it changes nothing:
// the colour-on output with every sequence removed is the colour-off output.
// A text without ESC gives a colour-off output without ESC.
void checkColourForms(std::string_view text, const std::string& on, const std::string& off) {
    FUZZ_CHECK(!holdsSgr(off));
    FUZZ_CHECK(qvaro::removeAllSgr(on) == off);
    if (text.find('\x1b') == std::string_view::npos) {
        FUZZ_CHECK(off.find('\x1b') == std::string::npos);
        FUZZ_CHECK(qvaro::stripSgr(on) == off);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned selector = data[0];
    std::size_t codeCount = selector % 4;
    if (size < 1 + codeCount) return 0;
    qvaro::TextStyle style;
    for (std::size_t i = 0; i < codeCount; ++i) style.codes.push_back(data[1 + i]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + codeCount),
                                size - 1 - codeCount);

    const std::string on = style.render(text, true);
    const std::string off = style.render(text, false);
    if (style.codes.empty()) {
        // An empty style only continues after inner resets: ESC[m after each.
        FUZZ_CHECK(on == off);
        std::string expected;
        for (std::size_t from = 0;;) {
            const std::size_t hit = text.find(qvaro::ResetSequence, from);
            expected.append(text.substr(from, hit - from));
            if (hit == std::string_view::npos) break;
            expected.append(qvaro::ResetSequence);
            expected.append("\x1b[m");
            from = hit + qvaro::ResetSequence.size();
        }
        FUZZ_CHECK(on == expected);
    } else {
        checkColourForms(text, on, off);
    }

    const qvaro::LabelPrinter* presets[] = {&qvaro::ErrorLabel, &qvaro::SuccessLabel,
                                            &qvaro::InfoLabel};
    const qvaro::LabelPrinter& label = *presets[(selector / 4) % 3];
    qvaro::colourEnabled = true;
    const std::string labelOn = label.render(text);
    qvaro::colourEnabled = false;
    const std::string labelOff = label.render(text);
    checkColourForms(text, labelOn, labelOff);
    // Trailing line feeds collapse into exactly one.
    if (!text.empty() && text.back() == '\n') {
        FUZZ_CHECK(labelOff.size() >= 2 && labelOff.back() == '\n' &&
                   labelOff[labelOff.size() - 2] != '\n');
    }
    return 0;
}
