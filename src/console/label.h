#pragma once
// Labelled lines: a coloured label block, one blank, and the message in the
// label's colour; continuation lines indented to the message column.

#include <string>
#include <string_view>

#include "console/style.h"
#include "core/story/line_kind.h"
#include "core/text/format.h"

namespace qvaro {

class Terminal;
Terminal& standardOutput();

struct LabelPrinter {
    std::string labelText;
    TextStyle labelStyle;
    TextStyle messageStyle;

    // The labelled layout of a finished message.
    std::string render(std::string_view message) const;
    // The message formatted from a format constant and its arguments, then laid out.
    std::string renderFormat(std::string_view format, std::initializer_list<FormatArg> args) const;
    // renderFormat followed by one line feed.
    std::string renderFormatLine(std::string_view format,
                                 std::initializer_list<FormatArg> args) const;
    // render of the message, one line feed added, written to the console.
    void printLine(std::string_view message, Terminal& out = standardOutput()) const;
};

extern const LabelPrinter ErrorLabel;
extern const LabelPrinter SuccessLabel;
extern const LabelPrinter InfoLabel;

// The label a board line of this kind is shown with.
const LabelPrinter& labelFor(LineKind kind);

}  // namespace qvaro
