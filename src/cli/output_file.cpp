#include "cli/output_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/file_identity.h"

namespace qvaro {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const std::string& path) { return pathFromUtf8(path); }

std::string reasonOf(const std::error_code& error) { return error.message(); }

std::string lastErrorReason() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("write failed");
}

std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The file that writing through the path reaches. A link keeps pointing where
// it did: the file it names is the one replaced, and one that points at nothing
// is written through, the file it names made. A path that exists but cannot be
// resolved (a pipe the system names through a link) is written into as it is.
fs::path writtenPath(const fs::path& given) {
    std::error_code error;
    if (!fs::exists(fs::status(given, error))) return followLinks(given);
    if (!fs::is_symlink(fs::symlink_status(given, error))) return given;
    const fs::path resolved = fs::canonical(given, error);
    return error ? given : resolved;
}

}  // namespace

std::optional<std::string> checkOutputPath(const std::string& path) {
    if (path.empty()) return "no file name";
    const fs::path target = writtenPath(pathOf(path));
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
    const fs::path target = writtenPath(pathOf(path));
    std::error_code error;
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
    std::error_code kept;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return lastErrorReason();
        // A replaced file keeps its permission bits; they are set while the
        // new file is still empty, so a private file is never readable by others.
        if (fs::exists(status)) fs::permissions(temporary, status.permissions(), kept);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) failure = lastErrorReason();
        out.close();
        if (!failure && out.fail()) failure = lastErrorReason();
    }
    if (!failure && kept) failure = reasonOf(kept);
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
    const fs::file_status status = fs::status(source, error);
    if (fs::is_directory(status)) return ReadFailure{"is a folder, not a file"};
    // A file whose size is known is refused by it, before a byte is read.
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(source, error);
        if (!error && size > maxBytes) {
            return ReadFailure{std::to_string(size) + " bytes, larger than " +
                               std::to_string(maxBytes >> 20) + " MiB"};
        }
    }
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
