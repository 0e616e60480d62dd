/*
 * Gives a file test a private root directory holding a tmp and a work folder, plus small helpers
 * to read, write and list files. SetUp saves the old TMPDIR and current directory before switching
 * to the new ones, and TearDown puts them back before deleting the root. The saved TMPDIR sits in
 * globals, so tests have to run one at a time.
 */
#include "files_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <tarnex/files.h>
#include "files/hkfilesystem.h"

namespace fs = std::filesystem;

namespace filetest {

namespace {
// TMPDIR as the test program found it, restored after every test.
bool g_hadTmp = false;
std::string g_oldTmp;
}  // namespace

void FilesTest::SetUp() {
    const char* old = std::getenv("TMPDIR");
    g_hadTmp = old != nullptr;
    g_oldTmp = old ? old : "";
    // temp_directory_path reads TMPDIR, so this has to come before setenv changes it.
    std::string templ = (fs::temp_directory_path() / "tarnex-files-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp writes the chosen name over the X's, hence the writable, NUL-ended copy.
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

void FilesTest::TearDown() {
    // Cleared first so that FillBuffer finds no change to write back.
    __TARNEX__::__g_FastFile.changed = 0;
    __TARNEX__::__g_FastFile.FillBuffer(nullptr);
    __TARNEX__::SETSHOEBOX("", "");
    fs::current_path(m_oldCwd);
    if (g_hadTmp) setenv("TMPDIR", g_oldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

// A file that can't be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> ListNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// symlink_status doesn't follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace filetest
