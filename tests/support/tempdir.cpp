#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/platform_compat.h"

namespace tarnex_test {

namespace {

#if defined(_WIN32)
// A death test's child on Windows is a new run of the test program that
// repeats the test up to the statement. The directories the parent made for
// the test reach the child through the environment, in the order they were
// made ("test name", then one directory a line), so that the child writes
// where the parent looks.
constexpr const char* kDirsVariable = "TARNEX_TEST_DIRS";

std::string CurrentTest() {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? std::string(t->test_suite_name()) + "." + t->name() : "";
}

std::vector<std::string> HandedDirs() {
    std::vector<std::string> lines;
    std::istringstream in(std::getenv(kDirsVariable) ? std::getenv(kDirsVariable) : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
#endif

// A new directory from mkdtemp under the system's temporary directory, ending
// with '/'; the test program stops when none can be made. *owned tells
// whether this process made it (and so removes it).
std::string MakeDir(bool* owned = nullptr) {
    if (owned) *owned = true;
#if defined(_WIN32)
    std::vector<std::string> handed = HandedDirs();
    const bool forThisTest = !handed.empty() && handed[0] == CurrentTest();
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        static std::size_t taken = 0;
        if (forThisTest && taken + 1 < handed.size()) {
            if (owned) *owned = false;
            return handed[++taken];
        }
    }
#endif
    std::string templ = "/tmp/tarnex-test-XXXXXX";
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (!ec) templ = (base / "tarnex-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        std::perror("no temporary directory for the test");
        std::abort();
    }
#if defined(_WIN32)
    if (!forThisTest) handed = {CurrentTest()};
    handed.push_back(templ + "/");
    std::string value;
    for (const std::string& line : handed) value += line + "\n";
    _putenv_s(kDirsVariable, value.c_str());
#endif
    return templ + "/";
}

// The directories made by FreshDir, removed when the test program ends.
// A forked child (a death test) that exits leaves them to the process that
// made them.
struct MadeDirs {
    std::vector<std::string> dirs;
    int owner = getpid();
    ~MadeDirs() {
        if (getpid() != owner) return;
        std::error_code ec;
        for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
    }
};

}  // namespace

std::string FreshDir() {
    static MadeDirs made;
    bool owned;
    std::string dir = MakeDir(&owned);
    if (owned) made.dirs.push_back(dir);
    return dir;
}

PrivateTempDir::PrivateTempDir() {
    if (const char* old = std::getenv("TMPDIR")) {
        m_hadOld = true;
        m_old = old;
    }
    m_path = MakeDir(&m_owned);
    setenv("TMPDIR", m_path.c_str(), 1);
}

PrivateTempDir::~PrivateTempDir() {
    std::error_code ec;
    if (m_owned) std::filesystem::remove_all(m_path, ec);
    if (m_hadOld)
        setenv("TMPDIR", m_old.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

std::string CommandOutput(const std::string& command, int* exitCode) {
    std::string out;
    FILE* p = popen(ShellLine(command).c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = p ? pclose(p) : -1;
    if (exitCode) *exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no CRLF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace tarnex_test
