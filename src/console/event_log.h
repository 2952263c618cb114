#pragma once
// The board's lines as a log: each line once, as it is reported, as
// "TITLE | LABEL | TEXT", for a file or a pipe that a person or a script reads.

#include <string>
#include <string_view>

#include "console/label.h"

namespace qvaro {

// Where each board line goes as a log line, besides the board.
class EventLog {
public:
    virtual ~EventLog() = default;
    // One board line: the title of its section ("User 2"), its label and its
    // text without line end. Called under the board's lock, in the order in
    // which the lines join the board.
    virtual void line(std::string_view title, const LabelPrinter& label, std::string_view text) = 0;
};

// The label's word without its padding ("ERROR").
std::string_view labelWord(const LabelPrinter& label);

// "TITLE | LABEL | TEXT" and a line feed, coloured as on the board: the title as
// section titles, the word in the label's style, the text in its message style.
// The text comes last, so that a " | " inside it does not break the split.
std::string renderLogLine(std::string_view title, const LabelPrinter& label, std::string_view text);
// The same with an explicit colour switch: a file of lines is plain.
std::string renderLogLine(std::string_view title, const LabelPrinter& label, std::string_view text,
                          bool colour);

}  // namespace qvaro
