/*
 * Ties each search property to its name, its wording, the part of a verdict that decides it and
 * the sentence that reports it. searchPropertyNamed goes through AllSearchProperties and compares
 * with searchPropertyName, so a new property needs an entry there as well as a case in each of the
 * four switches. The returns after the switches serve values that no case names.
 */
#include "core/search/search_property.h"

#include <algorithm>
#include <cctype>

namespace qvaro {

std::string_view searchPropertyName(SearchProperty property) {
    switch (property) {
        case SearchProperty::Agreement:
            return "agreement";
        case SearchProperty::Sender:
            return "sender";
        case SearchProperty::Causal:
            return "causal";
        case SearchProperty::Progress:
            return "progress";
    }
    return "agreement";
}

std::optional<SearchProperty> searchPropertyNamed(std::string_view name) {
    for (const SearchProperty property : AllSearchProperties) {
        const std::string_view known = searchPropertyName(property);
        // The sizes must be compared first: this form of std::equal reads as many characters from
        // name as known has, and would run past the end of a shorter one.
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                // Only the given name is lowered, so the known names have to stay lowercase.
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return property;
    }
    return std::nullopt;
}

// Wording for sentences, not for lookup: "causal order" is not a name searchPropertyNamed accepts,
// "causal" is.
std::string_view searchPropertyWords(SearchProperty property) {
    switch (property) {
        case SearchProperty::Agreement:
            return "agreement";
        case SearchProperty::Sender:
            return "sender order";
        case SearchProperty::Causal:
            return "causal order";
        case SearchProperty::Progress:
            return "progress";
    }
    return "agreement";
}

bool breaks(const Verdict& verdict, SearchProperty property) {
    switch (property) {
        case SearchProperty::Agreement:
            return !verdict.agreement.held;
        case SearchProperty::Sender:
            return !verdict.senderOrder.held;
        case SearchProperty::Causal:
            return !verdict.causalOrder.held;
        case SearchProperty::Progress:
            return !verdict.progress.complete;
    }
    // A value without a case counts as not broken.
    return false;
}

std::string propertySentence(const Verdict& verdict, SearchProperty property) {
    switch (property) {
        case SearchProperty::Agreement:
            return agreementSentence(verdict);
        case SearchProperty::Sender:
            return senderOrderSentence(verdict);
        case SearchProperty::Causal:
            return causalOrderSentence(verdict);
        case SearchProperty::Progress:
            return progressSentence(verdict);
    }
    return {};
}

}  // namespace qvaro
