/*
 * Reads whole files, names the running test and keeps a scratch folder per name and process.
 */
#include "scratch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qvaro::e2e {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string currentTestName() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The pointer is null outside a running test, for example in global set-up.
    return test != nullptr ? test->name() : "";
}

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(fs::temp_directory_path() / ("qvaro-" + name + "-" + std::to_string(::getpid()))) {
    // A killed run with the same process id may have left files here.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // An exception leaving the destructor would end the test program.
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::operator/(const std::string& name) const {
    return (path_ / name).string();
}

}  // namespace qvaro::e2e
