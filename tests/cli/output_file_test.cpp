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
        folder_ = fs::temp_directory_path() /
                  ("qvaro-output-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(OutputFile, IsWrittenWholeAndReplacesWhatWasThereWithNothingLeftBeside) {
    const std::string path = at("run.svg");
    EXPECT_EQ(writeFileWhole(path, "first"), std::nullopt);
    EXPECT_EQ(writeFileWhole(path, std::string(100'000, 'x')), std::nullopt);
    EXPECT_EQ(contents(path), std::string(100'000, 'x'));
    EXPECT_EQ(entries(), 1u) << "no temporary file is left";
}

TEST_F(OutputFile, AFailedWriteLeavesNothingAndSaysWhy) {
    const std::string path = at("missing/run.svg");
    const auto failure = writeFileWhole(path, "bytes");
    ASSERT_NE(failure, std::nullopt);
    EXPECT_NE(failure->find("No such file"), std::string::npos) << *failure;
    EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFile, ADeviceIsWrittenIntoNotReplaced) {
    // A rename over /dev/null would put a plain file in its place.
    EXPECT_EQ(writeFileWhole("/dev/null", "discarded"), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
    const std::string real = at("real.html");
    const std::string link = at("link.html");
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);
    EXPECT_EQ(writeFileWhole(link, "new"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(OutputFile, WhatCanBeKnownBeforeTheRunIsCheckedFirst) {
    fs::create_directories(at("sub"));
    std::ofstream(at("plain")) << "x";
    EXPECT_EQ(checkOutputPath(at("new.svg")), std::nullopt);
    EXPECT_EQ(checkOutputPath(at("plain")), std::nullopt) << "an existing file is replaced";
    EXPECT_EQ(checkOutputPath("/dev/null"), std::nullopt);
    EXPECT_EQ(checkOutputPath(""), "no file name");
    EXPECT_EQ(checkOutputPath(at("sub")), "is a folder");
    EXPECT_EQ(checkOutputPath(at("nowhere/new.svg")),
              "folder \"" + at("nowhere") + "\" does not exist");
    EXPECT_EQ(checkOutputPath(at("plain/new.svg")), "\"" + at("plain") + "\" is not a folder");
}

TEST_F(OutputFile, AScenarioIsReadWholeOrRefusedWithAReason) {
    std::ofstream(at("lesson.txt")) << "0 text hi\n";
    const auto text = readFileWhole(at("lesson.txt"), 1024);
    ASSERT_TRUE(std::holds_alternative<std::string>(text));
    EXPECT_EQ(std::get<std::string>(text), "0 text hi\n");

    const auto reasonOf = [](const std::variant<std::string, ReadFailure>& result) {
        return std::holds_alternative<ReadFailure>(result) ? std::get<ReadFailure>(result).reason
                                                           : std::string("(read)");
    };
    EXPECT_EQ(reasonOf(readFileWhole(folder_.string(), 1024)), "is a folder, not a file");
    EXPECT_EQ(reasonOf(readFileWhole(at("none.txt"), 1024)), "No such file or directory");
    std::ofstream(at("big.txt")) << std::string(3 << 20, 'x');
    EXPECT_EQ(reasonOf(readFileWhole(at("big.txt"), 2 << 20)), "larger than 2 MiB");
    EXPECT_EQ(reasonOf(readFileWhole("/dev/zero", 1 << 20)), "larger than 1 MiB")
        << "an endless file is refused, not read for ever";
}

}  // namespace
}  // namespace qvaro
