#pragma once
// Files of the end-to-end tests: a scratch folder for what a run reads and
// writes, and a file read back whole.

#include <filesystem>
#include <string>

namespace qvaro::e2e {

// The file's bytes, all of them; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// The name of the test that is running ("LinesAndLogsArePlainUnlessColourIsAskedFor"),
// for a folder of that test's own.
std::string currentTestName();

// A fresh, empty folder "qvaro-NAME-PID" in the temporary folder, removed with
// everything in it when it goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in this folder, as text.
    std::string operator/(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace qvaro::e2e
