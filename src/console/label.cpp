/*
 * Lays out messages behind a coloured label. The formatting methods and printLine all go through
 * render, which alone splits the message into lines and decides what becomes of line feeds at its
 * end.
 */
#include "console/label.h"

#include "console/terminal.h"

namespace qvaro {

// The blanks pad the word to seven characters, the length of SUCCESS, so messages behind either
// label start in the same column.
const LabelPrinter ErrorLabel{" ERROR ", TextStyle{{SgrBlackText, SgrBrightRedBackground}},
                              TextStyle{{SgrBrightRedText}}};
const LabelPrinter SuccessLabel{"SUCCESS", TextStyle{{SgrBlackText, SgrGreenBackground}},
                                TextStyle{{SgrGreenText}}};
const LabelPrinter InfoLabel{"INFO", TextStyle{{SgrBlackText, SgrCyanBackground}},
                             TextStyle{{SgrBrightCyanText}}};

std::string LabelPrinter::render(std::string_view message) const {
    bool lineEndOwed = false;
    // However many line feeds end the message, they come off here and one is put back last, so no
    // empty indented rows follow the text.
    if (!message.empty() && message.back() == '\n') {
        while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
        lineEndOwed = true;
    }

    std::string out = labelStyle.render(" " + labelText + " ");
    // The 2 covers the blanks around the label text: SUCCESS gives 7 + 2 = 9 styled blanks, as
    // wide as its block.
    const std::string indent = labelStyle.render(std::string(labelText.size() + 2, ' '));
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t lf = message.find('\n', start);
        const std::string_view line = message.substr(
            start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (!first) {
            out.push_back('\n');
            out.append(indent);
        }
        out.push_back(' ');
        out.append(messageStyle.render(line));
        first = false;
        // Tested only after a line is written, so an empty message still gets its label row.
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    if (lineEndOwed) out.push_back('\n');
    return out;
}

std::string LabelPrinter::renderFormat(std::string_view format,
                                       std::initializer_list<FormatArg> args) const {
    return render(formatText(format, args));
}

std::string LabelPrinter::renderFormatLine(std::string_view format,
                                           std::initializer_list<FormatArg> args) const {
    std::string out = renderFormat(format, args);
    // Added after the layout, so a message that already ends in a line feed gives two here, unlike
    // in printLine.
    out.push_back('\n');
    return out;
}

void LabelPrinter::printLine(std::string_view message, Terminal& out) const {
    // The line end goes in before the layout, so a message that already ends in
    // line feeds still gives exactly one.
    std::string withLineEnd(message);
    withLineEnd.push_back('\n');
    out.write(render(withLineEnd));
}

const LabelPrinter& labelFor(LineKind kind) {
    switch (kind) {
        case LineKind::Success:
            return SuccessLabel;
        case LineKind::Error:
            return ErrorLabel;
        case LineKind::Info:
            break;
    }
    return InfoLabel;
}

}  // namespace qvaro
