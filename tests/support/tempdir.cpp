#include "support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

namespace tarnex_test {

PrivateTempDir::PrivateTempDir() {
    if (const char* old = std::getenv("TMPDIR")) {
        m_hadOld = true;
        m_old = old;
    }
    char tmpl[] = "/tmp/tarnex-test-XXXXXX";
    m_path = std::string(mkdtemp(tmpl)) + "/";
    setenv("TMPDIR", m_path.c_str(), 1);
}

PrivateTempDir::~PrivateTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (m_hadOld)
        setenv("TMPDIR", m_old.c_str(), 1);
    else
        unsetenv("TMPDIR");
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
