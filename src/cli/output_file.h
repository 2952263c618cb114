#pragma once
// Files the program reads and writes on request: a scenario read whole, and
// outputs written whole or not at all (a temporary file beside, then a rename).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qvaro {

// What can be known before anything runs about a file that will be written:
// nothing when it can be attempted, else the reason ("is a folder", "folder
// ... does not exist").
std::optional<std::string> checkOutputPath(const std::string& path);

// Writes the bytes to a temporary file in the same folder and renames it over
// path. Nothing when that worked, else the reason; on failure path is untouched
// and the temporary file is gone.
std::optional<std::string> writeFileWhole(const std::string& path, std::string_view bytes);

struct ReadFailure {
    std::string reason;
};

// The whole file, or why it cannot be had. Files above maxBytes are refused
// without reading them through.
std::variant<std::string, ReadFailure> readFileWhole(const std::string& path, std::size_t maxBytes);

}  // namespace qvaro
