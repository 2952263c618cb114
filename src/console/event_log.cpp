/*
 * Builds a log line from a board line's title, label and text; the overload without a colour
 * switch passes the current colourEnabled to the other.
 */
#include "console/event_log.h"

#include "console/board.h"

namespace qvaro {

// The view points into labelText, so it must not outlive the label; a text of blanks only gives an
// empty word.
std::string_view labelWord(const LabelPrinter& label) {
    std::string_view word = label.labelText;
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    return word;
}

std::string renderLogLine(std::string_view title, const LabelPrinter& label,
                          std::string_view text) {
    return renderLogLine(title, label, text, colourEnabled);
}

std::string renderLogLine(std::string_view title, const LabelPrinter& label, std::string_view text,
                          bool colour) {
    std::string line = SectionHeaderStyle.render(title, colour);
    line += " | ";
    line += label.labelStyle.render(labelWord(label), colour);
    line += " | ";
    line += label.messageStyle.render(text, colour);
    line.push_back('\n');
    return line;
}

}  // namespace qvaro
