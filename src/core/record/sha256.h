#pragma once
// SHA-256 of a byte string, as the replay page's content security policy names
// its own script: only the script with that digest may run in the page.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvaro {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// Standard base64 with padding, as a "sha256-..." source expression wants it.
std::string base64(const std::uint8_t* bytes, std::size_t size);

}  // namespace qvaro
