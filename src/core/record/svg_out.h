#pragma once
// Appending SVG markup to one string quickly: numbers with one decimal, attributes,
// and person-typed text escaped for XML.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvaro {

struct SvgOut {
    std::string text;

    SvgOut& raw(std::string_view markup) {
        text.append(markup);
        return *this;
    }
    // A coordinate or size: one decimal, "-0.0" written as "0.0".
    SvgOut& num(double value);
    SvgOut& integer(std::int64_t value);
    // name="value" with a number, preceded by a blank.
    SvgOut& attr(std::string_view name, double value);
    // name="value" with markup of the program's own (no escaping), preceded by a blank.
    SvgOut& attr(std::string_view name, std::string_view value);
    // Any text escaped for XML, with characters XML cannot hold replaced by U+FFFD.
    SvgOut& escaped(std::string_view anyText);
    // <title>escaped text</title>
    SvgOut& title(std::string_view anyText);
};

}  // namespace qvaro
