#pragma once
// Which file a path or a standard stream is: compared as files, not as
// spellings, so that another path or a link to the same file is the same file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qvaro {

// A file's identity on this system: device and inode on POSIX systems, volume
// serial number and file index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class FileKind {
    Unknown,  // nothing can be told: no comparison holds
    Missing,  // does not exist yet; `id` is the folder it would be made in
    Regular,
    Folder,
    Device,  // a character or block device: a terminal, /dev/null, NUL
    Pipe,    // a pipe, a FIFO or a socket
};

struct FileFacts {
    FileKind kind = FileKind::Unknown;
    std::optional<FileId> id;  // of the file; of its folder when Missing
    std::string name;          // when Missing: the name it would take in that folder
    bool terminal = false;     // a standard stream that is a terminal or console
};

// Both the same existing file, or both missing with the same folder and name.
bool sameFile(const FileFacts& a, const FileFacts& b);

// The file system as the output checks see it; tests hand in their own.
class FileFinder {
public:
    virtual ~FileFinder() = default;
    // What the path names, through every link; for a link that points at
    // nothing, the file the link would make.
    virtual FileFacts ofPath(const std::string& path) = 0;
    virtual FileFacts ofStandardInput() = 0;
    virtual FileFacts ofStandardOutput() = 0;
};

// The process's own file system and standard streams.
FileFinder& systemFiles();

// A path given as UTF-8 bytes, on every platform.
std::filesystem::path pathFromUtf8(const std::string& path);

// The path with every link at its end followed, also one that points at
// nothing: the file that writing through the path reaches. A link loop, or a
// link that cannot be read, ends the walk where it stands.
std::filesystem::path followLinks(const std::filesystem::path& path);

// This system's part: the identity of an existing file (links followed), the
// facts of standard input (0) or output (1), and a name as this system compares
// names in one folder.
std::optional<FileId> fileIdOf(const std::filesystem::path& path);
FileFacts standardStreamFacts(int stream);
std::string comparableName(const std::filesystem::path& name);

}  // namespace qvaro
