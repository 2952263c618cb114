#pragma once
// The fixed text written under the title banner.

#include <string_view>

namespace qvaro {

extern const std::string_view IntroductionText;

}  // namespace qvaro
