// Helpers of the file-module tests: a fresh private temporary directory and a
// fresh current directory per test, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <tarnex/files.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/hkfilesystem.h"
#include "support/fixtures.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace filetest {

using tarnex_test::ReadFile;
using tarnex_test::WriteFile;
// The name the files tests have long used for WriteFile.
template <typename Bytes>
void WriteAll(const std::string& path, const Bytes& bytes) {
    WriteFile(path, bytes);
}

// Gives each test its own TMPDIR and working directory (both removed after),
// and leaves the archives switched off and the settings buffer empty.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string tmp;   // the private temporary directory (TMPDIR), ending in '/'
    std::string work;  // the current directory, ending in '/'

private:
    std::optional<tarnex_test::PrivateTempDir> m_tmp;
    std::string m_oldCwd;
};

namespace fs = std::filesystem;

inline void FilesTest::SetUp() {
    work = tarnex_test::FreshDir();
    m_tmp.emplace();
    tmp = m_tmp->path();
    m_oldCwd = fs::current_path().string();
    fs::current_path(work);
    __TARNEX__::SETSHOEBOX("", "");
    __TARNEX__::__g_FastFile.changed = 0;
    __TARNEX__::__g_FastFile.FillBuffer(nullptr);
}

inline void FilesTest::TearDown() {
    __TARNEX__::__g_FastFile.changed = 0;
    __TARNEX__::__g_FastFile.FillBuffer(nullptr);
    __TARNEX__::SETSHOEBOX("", "");
    fs::current_path(m_oldCwd);
    m_tmp.reset();  // TMPDIR back as the test program found it
}

inline std::vector<std::string> ListNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace filetest
