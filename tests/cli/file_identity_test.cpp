// Files compared as files on the real file system: other spellings, links and
// hard links of one file are that file; a file not made yet is its folder and
// name; /dev/stdout and /dev/stdin are the standard streams.

#include "cli/file_identity.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qvaro {
namespace {

namespace fs = std::filesystem;

// Gives each test a real folder holding lesson.txt and an empty sub, removed again afterwards. The
// process id in its name keeps test processes that run at the same time out of each other's files.
class FileIdentity : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("qvaro-identity-" + std::to_string(::getpid()));
        // A process that ended without TearDown may have left a folder of this name, and a
        // leftover link would make create_symlink fail.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "sub");
        std::ofstream(folder_ / "lesson.txt") << "0 text hi\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }
    bool same(const std::string& a, const std::string& b) const {
        return sameFile(systemFiles().ofPath(a), systemFiles().ofPath(b));
    }

    fs::path folder_;
};

TEST_F(FileIdentity, OneFileUnderEveryNameAndLink) {
    fs::create_symlink(at("lesson.txt"), at("link.txt"));
    fs::create_hard_link(at("lesson.txt"), at("hard.txt"));
    EXPECT_TRUE(same(at("lesson.txt"), at("sub/../lesson.txt")));
    EXPECT_TRUE(same(at("lesson.txt"), at("link.txt")));
    EXPECT_TRUE(same(at("lesson.txt"), at("hard.txt")));
    std::ofstream(at("other.txt")) << "0 text hi\n";
    EXPECT_FALSE(same(at("lesson.txt"), at("other.txt"))) << "the same bytes are another file";
    EXPECT_EQ(systemFiles().ofPath(at("lesson.txt")).kind, FileKind::Regular);
    EXPECT_EQ(systemFiles().ofPath(at("sub")).kind, FileKind::Folder);
    EXPECT_EQ(systemFiles().ofPath("/dev/null").kind, FileKind::Device);
}

// With no file to look up, identity rests on the folder that does exist plus the last name:
// new.svg and sub/../new.svg meet in one folder, sub/new.svg lies in another.
TEST_F(FileIdentity, AFileNotMadeYetIsItsFolderAndName) {
    // A relative link target is read from the link's own folder, so this one leads to
    // sub/made-later.svg.
    fs::create_symlink("sub/made-later.svg", at("dangling.svg"));
    EXPECT_EQ(systemFiles().ofPath(at("new.svg")).kind, FileKind::Missing);
    EXPECT_TRUE(same(at("new.svg"), at("sub/../new.svg")));
    EXPECT_FALSE(same(at("new.svg"), at("sub/new.svg")));
    EXPECT_FALSE(same(at("new.svg"), at("new.svg2")));
    EXPECT_TRUE(same(at("dangling.svg"), at("sub/made-later.svg")))
        << "a link that points at nothing is the file it would make";
    // Without an existing folder nothing identifies the file, so a path of kind Unknown does not
    // even equal itself.
    EXPECT_EQ(systemFiles().ofPath(at("no-folder/new.svg")).kind, FileKind::Unknown);
    EXPECT_FALSE(same(at("no-folder/new.svg"), at("no-folder/new.svg")));
}

TEST_F(FileIdentity, TheStandardStreamsUnderTheirDeviceNames) {
    const FileFacts out = systemFiles().ofStandardOutput();
    ASSERT_NE(out.kind, FileKind::Unknown);
    EXPECT_TRUE(sameFile(systemFiles().ofPath("/dev/stdout"), out));
    EXPECT_TRUE(sameFile(systemFiles().ofPath("/proc/self/fd/1"), out));
    EXPECT_EQ(out.terminal, ::isatty(1) == 1);
    const FileFacts in = systemFiles().ofStandardInput();
    // Standard input may not be identifiable where the tests run; the check is then left out
    // rather than failed.
    if (in.kind != FileKind::Unknown) {
        EXPECT_TRUE(sameFile(systemFiles().ofPath("/dev/stdin"), in));
    }
}

}  // namespace
}  // namespace qvaro
