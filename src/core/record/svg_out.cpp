/*
 * Appends pieces of SVG markup to one growing string, each call returning the same object so that
 * calls can be chained.
 */
#include "core/record/svg_out.h"

#include <charconv>
#include <cmath>

#include "core/record/xml_text.h"
#include "core/text/numbers.h"

namespace qvaro {

SvgOut& SvgOut::num(double value) {
    // Infinity and NaN have no form as an SVG number, so they become 0.
    if (!std::isfinite(value)) value = 0;
    // Smaller values would round to zero anyway; -0.04 would otherwise keep its sign.
    if (std::fabs(value) < 0.05) value = 0;
    text.append(fixedNumber(value, 1));
    return *this;
}

SvgOut& SvgOut::integer(std::int64_t value) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
    return *this;
}

SvgOut& SvgOut::attr(std::string_view name, double value) {
    text.push_back(' ');
    text.append(name);
    text.append("=\"");
    num(value);
    text.push_back('"');
    return *this;
}

SvgOut& SvgOut::attr(std::string_view name, std::string_view value) {
    text.push_back(' ');
    text.append(name);
    text.append("=\"");
    text.append(value);
    text.push_back('"');
    return *this;
}

SvgOut& SvgOut::escaped(std::string_view anyText) {
    appendXmlText(text, anyText);
    return *this;
}

SvgOut& SvgOut::title(std::string_view anyText) {
    text.append("<title>");
    appendXmlText(text, anyText);
    text.append("</title>");
    return *this;
}

}  // namespace qvaro
