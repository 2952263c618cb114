#pragma once
// What a search tries to break: one of the properties the verdict judges, read
// from the verdict's own fields.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/record/verdict.h"

namespace qvaro {

enum class SearchProperty : std::uint8_t { Agreement, Sender, Causal, Progress };

inline constexpr std::array<SearchProperty, 4> AllSearchProperties{
    SearchProperty::Agreement, SearchProperty::Sender, SearchProperty::Causal,
    SearchProperty::Progress};

// "agreement", "sender", "causal", "progress": the names the command line takes.
std::string_view searchPropertyName(SearchProperty property);
// The property a name spells, in any letter case; none for an unknown name.
std::optional<SearchProperty> searchPropertyNamed(std::string_view name);
// "agreement", "sender order", "causal order", "progress": as a sentence says it.
std::string_view searchPropertyWords(SearchProperty property);

// Whether the run judged broke the property.
bool breaks(const Verdict& verdict, SearchProperty property);

// The verdict's sentence about the property ("Agreement broken: ...").
std::string propertySentence(const Verdict& verdict, SearchProperty property);

}  // namespace qvaro
