// File identities on Windows: the volume serial number and the file index that
// GetFileInformationByHandle reports.

#include <windows.h>

#include "cli/file_identity.h"

namespace qvaro {

namespace {

std::optional<FileId> idOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileId> fileIdOf(const std::filesystem::path& path) {
    // Opened for no access at all, only to ask: that also works on a folder
    // (backup semantics) and on a file another program holds open.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileId> id = idOfHandle(handle);
    CloseHandle(handle);
    return id;
}

FileFacts standardStreamFacts(int stream) {
    FileFacts facts;
    const HANDLE handle = GetStdHandle(stream == 0 ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return facts;
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            facts.kind = FileKind::Regular;
            facts.id = idOfHandle(handle);
            break;
        case FILE_TYPE_CHAR: {
            facts.kind = FileKind::Device;
            DWORD mode = 0;
            facts.terminal = GetConsoleMode(handle, &mode) != 0;
            break;
        }
        case FILE_TYPE_PIPE:
            // An anonymous pipe has no name a path could give, and no index
            // worth comparing.
            facts.kind = FileKind::Pipe;
            break;
        default:
            break;
    }
    return facts;
}

// Names in one folder are compared without letter case, as Windows opens them.
std::string comparableName(const std::filesystem::path& name) {
    const std::u8string text = name.u8string();
    std::string folded(reinterpret_cast<const char*>(text.data()), text.size());
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

}  // namespace qvaro
