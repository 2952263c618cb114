/*
 * Works out which file a path leads to and whether two such findings mean the same file. An
 * existing target is known by its own identity, a missing one by the identity of the folder it
 * would be created in plus its name there. The platform's part supplies the identities, the name
 * form and the facts of the standard streams.
 */
#include "cli/file_identity.h"

#include <system_error>

namespace qvaro {

namespace fs = std::filesystem;

bool sameFile(const FileFacts& a, const FileFacts& b) {
    if (a.kind == FileKind::Unknown || b.kind == FileKind::Unknown) return false;
    if (!a.id || !b.id || *a.id != *b.id) return false;
    // A missing file carries its folder's id, so without this check it would match the folder
    // itself.
    if ((a.kind == FileKind::Missing) != (b.kind == FileKind::Missing)) return false;
    return a.kind != FileKind::Missing || a.name == b.name;
}

fs::path pathFromUtf8(const std::string& path) {
    // The char8_t string makes the path constructor read the bytes as UTF-8; a plain char string
    // would be read in the system's narrow encoding, which on Windows may differ.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

fs::path followLinks(const fs::path& path) {
    // As many links as the systems follow before they give up on a loop.
    constexpr int MaxLinks = 40;
    fs::path at = path;
    for (int hop = 0; hop < MaxLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
        const fs::path target = fs::read_symlink(at, error);
        if (error) return at;
        // A relative target counts from the link's own folder, not the working directory:
        // out/a.svg pointing to b.svg leads to out/b.svg.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

namespace {

FileKind kindOf(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::not_found:
            return FileKind::Missing;
        case fs::file_type::regular:
            return FileKind::Regular;
        case fs::file_type::directory:
            return FileKind::Folder;
        case fs::file_type::character:
        case fs::file_type::block:
            return FileKind::Device;
        case fs::file_type::fifo:
        case fs::file_type::socket:
            return FileKind::Pipe;
        default:
            return FileKind::Unknown;
    }
}

class SystemFiles final : public FileFinder {
public:
    FileFacts ofPath(const std::string& path) override {
        const fs::path given = pathFromUtf8(path);
        std::error_code error;
        FileFacts facts;
        // Status follows every link, also those the system makes up, such as
        // /dev/stdout to the pipe or file that standard output is.
        facts.kind = kindOf(fs::status(given, error));
        if (facts.kind != FileKind::Missing) {
            if (facts.kind != FileKind::Unknown) facts.id = fileIdOf(given);
            return facts;
        }
        const fs::path target = followLinks(given);
        fs::path folder = target.parent_path();
        // A bare name such as run.svg has no parent path, and an empty path could not be looked
        // up.
        if (folder.empty()) folder = ".";
        facts.id = fileIdOf(folder);
        facts.name = comparableName(target.filename());
        // With the folder missing too there is nothing to compare by, and Unknown makes sameFile
        // answer false.
        if (!facts.id) facts.kind = FileKind::Unknown;
        return facts;
    }
    FileFacts ofStandardInput() override { return standardStreamFacts(0); }
    FileFacts ofStandardOutput() override { return standardStreamFacts(1); }
};

}  // namespace

FileFinder& systemFiles() {
    static SystemFiles files;
    return files;
}

}  // namespace qvaro
