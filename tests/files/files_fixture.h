// Helpers of the file-module tests (header-only, so the fuzz harnesses
// beside them need no test library): a fresh private temporary directory and a
// fresh current directory per test, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <tarnex/files.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/hkfilesystem.h"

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

namespace fs = std::filesystem;

// TMPDIR as the test program found it, restored after every test.
inline bool g_hadTmp = false;
inline std::string g_oldTmp;

inline void FilesTest::SetUp() {
    const char* old = std::getenv("TMPDIR");
    g_hadTmp = old != nullptr;
    g_oldTmp = old ? old : "";
    std::string templ = (fs::temp_directory_path() / "tarnex-files-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    m_root = buf.data();
    tmp = m_root + "/tmp/";
    work = m_root + "/work/";
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    fs::create_directory(work);
    m_oldCwd = fs::current_path().string();
    fs::current_path(work);
    setenv("TMPDIR", tmp.c_str(), 1);
    __TARNEX__::SETSHOEBOX("", "");
    __TARNEX__::__g_FastFile.changed = 0;
    __TARNEX__::__g_FastFile.FillBuffer(nullptr);
}

inline void FilesTest::TearDown() {
    __TARNEX__::__g_FastFile.changed = 0;
    __TARNEX__::__g_FastFile.FillBuffer(nullptr);
    __TARNEX__::SETSHOEBOX("", "");
    fs::current_path(m_oldCwd);
    if (g_hadTmp)
        setenv("TMPDIR", g_oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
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
