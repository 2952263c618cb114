// File identities on POSIX systems: device and inode numbers.

#include <sys/stat.h>
#include <unistd.h>

#include "cli/file_identity.h"

namespace qvaro {

namespace {

FileId idOf(const struct stat& info) {
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileId> fileIdOf(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows links, so a link and its target give the same identity. Any failure, not only a
    // missing file, gives no id.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return idOf(info);
}

FileFacts standardStreamFacts(int stream) {
    FileFacts facts;
    struct stat info {};
    // A closed descriptor fails here and leaves the facts at Unknown with no id, which matches no
    // file.
    if (::fstat(stream, &info) != 0) return facts;
    facts.id = idOf(info);
    if (S_ISREG(info.st_mode)) {
        facts.kind = FileKind::Regular;
    } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        facts.kind = FileKind::Device;
    } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        facts.kind = FileKind::Pipe;
    } else if (S_ISDIR(info.st_mode)) {
        facts.kind = FileKind::Folder;
    }
    facts.terminal = ::isatty(stream) == 1;
    return facts;
}

// The name is kept as it is, so Run.svg and run.svg in one folder count as two files.
std::string comparableName(const std::filesystem::path& name) { return name.string(); }

}  // namespace qvaro
