#include "cli/output_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qvaro {

namespace fs = std::filesystem;

namespace {

// Paths arrive as UTF-8 bytes on every platform.
fs::path pathOf(const std::string& path) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string reasonOf(const std::error_code& error) { return error.message(); }

std::string lastErrorReason() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("write failed");
}

std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

std::optional<std::string> checkOutputPath(const std::string& path) {
    if (path.empty()) return "no file name";
    const fs::path target = pathOf(path);
    std::error_code error;
    if (fs::is_directory(target, error)) return "is a folder";
    if (!target.has_filename()) return "names a folder, not a file";
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    error.clear();
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) return "folder \"" + shown(folder) + "\" does not exist";
    // Appended rather than prefixed: "x" + std::string gives the MinGW
    // release build a false -Wrestrict.
    if (!fs::is_directory(status))
        return std::string("\"").append(shown(folder)) + "\" is not a folder";
    return std::nullopt;
}

namespace {

// Writes straight into what is there: a device such as /dev/null, or a pipe,
// which a rename would replace with a plain file.
std::optional<std::string> writeInPlace(const fs::path& target, std::string_view bytes) {
    errno = 0;
    std::ofstream out(target, std::ios::binary);
    if (!out) return lastErrorReason();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return lastErrorReason();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeFileWhole(const std::string& path, std::string_view bytes) {
    fs::path target = pathOf(path);
    std::error_code error;
    // A link keeps pointing where it did: the file it names is the one replaced.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error) target = resolved;
    }
    error.clear();
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return writeInPlace(target, bytes);

    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path temporary = target;
    std::string name(".");
    name += shown(target.filename());
    name += ".tmp";
    name += std::to_string(stamp);
    temporary.replace_filename(name);

    errno = 0;
    std::optional<std::string> failure;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return lastErrorReason();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) failure = lastErrorReason();
        out.close();
        if (!failure && out.fail()) failure = lastErrorReason();
    }
    if (!failure) {
        fs::rename(temporary, target, error);
        if (error) failure = reasonOf(error);
    }
    if (failure) fs::remove(temporary, error);
    return failure;
}

std::variant<std::string, ReadFailure> readFileWhole(const std::string& path,
                                                     std::size_t maxBytes) {
    const fs::path source = pathOf(path);
    std::error_code error;
    if (fs::is_directory(source, error)) return ReadFailure{"is a folder, not a file"};
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in) return ReadFailure{lastErrorReason()};
    std::string text;
    char chunk[1 << 16];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > maxBytes)
            return ReadFailure{"larger than " + std::to_string(maxBytes >> 20) + " MiB"};
        text.append(chunk, got);
    }
    if (in.bad()) return ReadFailure{lastErrorReason()};
    return text;
}

}  // namespace qvaro
