/*
 * Checks whole-file writing, the check of an output path before a run, and size-limited reading,
 * all against the real file system. Each test works in a fresh folder under the system's temporary
 * one, so the number of entries left there shows whether a write leaves anything behind. A write
 * or a path check answers std::nullopt for success and a text with the reason otherwise; a read
 * answers either the bytes or a ReadFailure. Devices such as /dev/null and /dev/zero are used
 * directly, so these tests need a Unix-like system.
 */
#include "cli/output_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qvaro {
namespace {

namespace fs = std::filesystem;

class OutputFile : public testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder's name, so tests run at the same time in
        // separate processes do not empty each other's folder.
        folder_ = fs::temp_directory_path() /
                  ("qvaro-output-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was stopped before TearDown leaves its folder behind, and old files would
        // spoil the counts of entries(). Removing a folder that does not exist is no error.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as
        // an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts the direct children only, hidden names included, so a temporary file beside the
    // output would show up whatever it is called.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(OutputFile, IsWrittenWholeAndReplacesWhatWasThereWithNothingLeftBeside) {
    const std::string path = at("run.svg");
    EXPECT_EQ(writeFileWhole(path, "first"), std::nullopt);
    // The second text is far longer than the first and shares no letter with it, so a leftover or
    // a cut-off write would show in the comparison.
    EXPECT_EQ(writeFileWhole(path, std::string(100'000, 'x')), std::nullopt);
    EXPECT_EQ(contents(path), std::string(100'000, 'x'));
    EXPECT_EQ(entries(), 1u) << "no temporary file is left";
}

TEST_F(OutputFile, AFailedWriteLeavesNothingAndSaysWhy) {
    const std::string path = at("missing/run.svg");
    const auto failure = writeFileWhole(path, "bytes");
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_NE(failure, std::nullopt);
    EXPECT_NE(failure->find("No such file"), std::string::npos) << *failure;
    // Zero entries means that the missing folder was not created on the way either.
    EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFile, ADeviceIsWrittenIntoNotReplaced) {
    // A rename over /dev/null would put a plain file in its place.
    EXPECT_EQ(writeFileWhole("/dev/null", "discarded"), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // Asks the system for the type after the write: it must still be a character device.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
    const std::string real = at("real.html");
    const std::string link = at("link.html");
    // The unnamed stream closes at the end of the statement, so "old" is in the file before the
    // write under test begins.
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);
    EXPECT_EQ(writeFileWhole(link, "new"), std::nullopt);
    // is_symlink looks at the link itself. Replacing the link by a plain file would fail here, and
    // the real file would keep "old".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(OutputFile, AReplacedFileKeepsItsPermissionBits) {
    const std::string path = at("private.log");
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(writeFileWhole(path, "new"), std::nullopt);
    EXPECT_EQ(contents(path), "new");
    // The mask keeps the nine rwx bits together with set-id and sticky. Two different modes are
    // tried, 0600 and then 0740, so a fixed mode for new files could not pass both.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read);
    EXPECT_EQ(writeFileWhole(path, "newer"), std::nullopt);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read);
}

TEST_F(OutputFile, ALinkThatPointsAtNothingIsWrittenThrough) {
    fs::create_directories(at("pages"));
    // Relative to the link's own folder, as the system reads it.
    fs::create_symlink("pages/run.html", at("run.html"));
    // The chain is again.html to run.html to pages/run.html. The folder pages exists but the last
    // file does not, so the write has to follow both links and create the file at the end.
    fs::create_symlink("run.html", at("again.html"));  // a link to the link
    EXPECT_EQ(checkOutputPath(at("again.html")), std::nullopt);
    EXPECT_EQ(writeFileWhole(at("again.html"), "page"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(at("run.html")));
    EXPECT_TRUE(fs::is_symlink(at("again.html")));
    EXPECT_EQ(contents(at("pages/run.html")), "page");

    // Into a folder that does not exist: said before the run.
    fs::create_symlink("gone/run.html", at("nowhere.html"));
    // The folder named is the one of the link's target, resolved from the link's own folder, and
    // not the folder that holds the link, which exists.
    EXPECT_EQ(checkOutputPath(at("nowhere.html")), "folder \"" + at("gone") + "\" does not exist");
}

TEST_F(OutputFile, WhatCanBeKnownBeforeTheRunIsCheckedFirst) {
    fs::create_directories(at("sub"));
    std::ofstream(at("plain")) << "x";
    EXPECT_EQ(checkOutputPath(at("new.svg")), std::nullopt);
    EXPECT_EQ(checkOutputPath(at("plain")), std::nullopt) << "an existing file is replaced";
    EXPECT_EQ(checkOutputPath("/dev/null"), std::nullopt);
    EXPECT_EQ(checkOutputPath(""), "no file name");
    EXPECT_EQ(checkOutputPath(at("sub")), "is a folder");
    // The two refusals about the parent differ: here it does not exist, below it exists but is a
    // plain file.
    EXPECT_EQ(checkOutputPath(at("nowhere/new.svg")),
              "folder \"" + at("nowhere") + "\" does not exist");
    EXPECT_EQ(checkOutputPath(at("plain/new.svg")), "\"" + at("plain") + "\" is not a folder");
}

TEST_F(OutputFile, AScenarioIsReadWholeOrRefusedWithAReason) {
    std::ofstream(at("lesson.txt")) << "0 text hi\n";
    const auto text = readFileWhole(at("lesson.txt"), 1024);
    ASSERT_TRUE(std::holds_alternative<std::string>(text));
    EXPECT_EQ(std::get<std::string>(text), "0 text hi\n");

    // Gives "(read)" for a successful read, so a wrong success shows as a plain text difference
    // and not as an exception from std::get.
    const auto reasonOf = [](const std::variant<std::string, ReadFailure>& result) {
        return std::holds_alternative<ReadFailure>(result) ? std::get<ReadFailure>(result).reason
                                                           : std::string("(read)");
    };
    EXPECT_EQ(reasonOf(readFileWhole(folder_.string(), 1024)), "is a folder, not a file");
    EXPECT_EQ(reasonOf(readFileWhole(at("none.txt"), 1024)), "No such file or directory");
    // Refused by its size, before a byte is read.
    { std::ofstream(at("big.txt")) << "0 text hi\n"; }
    // 2^40 + 5 is 1099511627781, the exact number in the message. Resizing extends the file
    // without writing the bytes, which takes next to no disk space where the file system supports
    // holes.
    fs::resize_file(at("big.txt"), (std::uintmax_t{1} << 40) + 5);
    EXPECT_EQ(reasonOf(readFileWhole(at("big.txt"), 2 << 20)),
              "1099511627781 bytes, larger than 2 MiB");
    // A device reports no useful size, so the limit can only be met while reading, and the message
    // gives no byte count.
    EXPECT_EQ(reasonOf(readFileWhole("/dev/zero", 1 << 20)), "larger than 1 MiB")
        << "an endless file is refused, not read for ever";
}

}  // namespace
}  // namespace qvaro
