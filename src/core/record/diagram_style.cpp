#include "core/record/diagram_style.h"

#include <array>

namespace qvaro {

namespace {

// Colours from a palette that stays apart for the common colour-vision deficiencies;
// the dash patterns alone also tell the types apart.
constexpr std::array<TypeStroke, TypeStrokeCount> Strokes{{
    {"text", "#0b5fa5", "", 2.5, "qvaro-head-text"},
    {"image", "#c4490a", "12,6", 2.5, "qvaro-head-image"},
    {"video", "#6a2c91", "2,5", 3.5, "qvaro-head-video"},
    {"other", "#555555", "14,4,3,4", 2.0, "qvaro-head-other"},
}};

}  // namespace

const TypeStroke& strokeForType(std::string_view type) {
    for (const TypeStroke& stroke : Strokes) {
        if (stroke.name == type) return stroke;
    }
    return Strokes.back();
}

ControlStroke controlStroke(bool proposal) {
    return proposal ? ControlStroke{1.6, "8,3,2,3"} : ControlStroke{1.4, ""};
}

const TypeStroke& typeStrokeAt(int index) {
    return Strokes[static_cast<std::size_t>(
        index < 0 || index >= TypeStrokeCount ? TypeStrokeCount - 1 : index)];
}

}  // namespace qvaro
