/*
 * Turns takeover kinds into words and back, the lookup comparing with standbyKindText's own words
 * so that the two agree.
 */
#include "core/scenario/standby_kind.h"

#include <algorithm>
#include <cctype>

namespace qvaro {

std::string_view standbyKindText(StandbyKind kind) {
    return kind == StandbyKind::Careless ? "careless" : "careful";
}

std::optional<StandbyKind> standbyKindNamed(std::string_view name) {
    for (const StandbyKind kind : {StandbyKind::Careful, StandbyKind::Careless}) {
        const std::string_view text = standbyKindText(kind);
        // Only the given name is lowered, so standbyKindText must stay lowercase; passing both
        // ends makes a different length a mismatch.
        if (std::equal(name.begin(), name.end(), text.begin(), text.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return kind;
    }
    return std::nullopt;
}

}  // namespace qvaro
