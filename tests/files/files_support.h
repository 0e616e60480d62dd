// Helpers of the file-module tests: a fresh private temporary directory and a
// fresh current directory per test, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace filetest {

// Gives each test its own TMPDIR and working directory (both removed after),
// and leaves the archives switched off and the settings buffer empty.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string tmp;   // the private temporary directory, ending in '/'
    std::string work;  // the current directory, ending in '/'

private:
    std::string m_root, m_oldCwd;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes);
// Names in a directory, "." and ".." left out, sorted.
std::vector<std::string> ListNames(const std::string& dir);
bool Exists(const std::string& path);

}  // namespace filetest
